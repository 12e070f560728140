#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compose.h"
#include "placement.h"
#include "relations.h"

namespace vuro {

// The longest sentence line that is handed to the interpreter.
inline constexpr std::size_t maxLineLength = 1023;

// Loading phase: greets, asks for the picture directory on standard input
// ("default" stands for "bilder/"), loads the library and discards the one
// character after the directory word. False, after a message on standard
// error, when the input ended before a directory was named.
bool loadLibrary(std::vector<Object>& library);

// Sentence phase: prompts for one line at a time and hands it to the
// interpreter together with `library`, until a line that is exactly
// ";". A line longer than maxLineLength is refused as a whole. False, after a
// message on standard error, when the input ended before the ";" line.
bool readSentences(const std::vector<Object>& library, std::map<std::string, Object*>& names,
                   std::vector<Object*>& scene, std::deque<Object>& instances);

// What the loading and sentence phases fill, in the order of creation.
struct SceneInput {
    std::vector<Object> library;
    std::deque<Object> instances;  // owns every scene instance until the end of the run
    std::map<std::string, Object*> names;
    std::vector<Object*> scene;
};

// The loading phase and then the sentence phase, into `input`. False, after
// a message on standard error, when the input ended early.
bool readScene(SceneInput& input);

// Relation phase: gives every instance of `scene`, in order, the inverse of
// each relation that a sentence recorded (resort), so that the search sees
// every relation from both of its objects.
void completeRelations(const std::vector<Object*>& scene);

// Search phase: searches the layout of a scene whose relations are complete
// (printing the completing pass's "."), ends that line, and warns on
// standard error when the search ran out of its work budget. When standard
// error is a terminal and the search takes longer than half a second, one
// line there, rewritten in place, shows how it goes; it is cleared before
// the "." appears.
PlacementResult searchLayout(const std::vector<Object*>& scene,
                             std::int64_t budget = defaultPlacementBudget);

// Drawing phase: draws the layout and notes on standard error, one line per
// instance, where a picture could be drawn only in part or not at all.
Pixmap drawLayout(const Complex& layout);

// Output phase: asks for an output path on standard input and writes
// `canvas` there. After a failed write it names the path and the cause on
// standard error and asks again. Returns the exit status: 0 once written,
// 1 after a message on standard error when the input ended before a path
// could be written.
int writeToAskedPath(const Pixmap& canvas);

// Runs `dialogue` and returns its exit status. An exception that leaves it,
// or standard output that could not be written, ends the run with a message
// on standard error and the status 1.
int runGuarded(const std::function<int()>& dialogue);

}  // namespace vuro
