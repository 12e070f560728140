#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "relations.h"

namespace vuro {

// The grid holds this many objects; a scene may not grow beyond it.
inline constexpr std::size_t maxSceneInstances = 150;

// One word as the sentence language compares it: the bytes of ä, ö and ü
// (0xE4, 0xF6, 0xFC) become "x", ASCII letters are lower-cased, letters,
// digits and "#" stay, every other byte becomes 0; then one trailing 0 is dropped.
std::string normalizeWord(std::string word);

// Interprets one sentence: two object words and one relation phrase. A word
// "name#suffix" names the instance of that (normalised) name; the first such
// word for a name creates the instance from the library object `name`,
// stores it at the end of `instances`, appends it to `scene` and enters it in
// `names`. The first object named carries the relation toward the second;
// the relation is recorded once in its relationMap.
//
// A relation phrase after the first, and an object word after the second,
// is ignored with a notice on standard error; the sentence is still
// accepted. A sentence without a relation or a second object, or one that
// would make the scene hold more than maxSceneInstances, is rolled back: the
// instances it created are destroyed, `scene` and `names` are as before, and
// a message says why on standard error. Nothing goes to standard output.
//
// `instances` owns every scene instance; its elements never move, so the
// pointers in `scene`, `names` and the relation maps stay valid.
void process(const std::vector<Object>& library, std::map<std::string, Object*>& names,
             std::vector<Object*>& scene, const char* line, std::deque<Object>& instances);

}  // namespace vuro
