#pragma once

// Scenes made by program for the placement benchmark and tests: the
// sentences of a scene as (carrier, relation, reference) triples, and the
// normalised scene objects the interpreter would leave for them. Every
// generator is deterministic: the same arguments give the same scene with
// every standard library.

#include <iosfwd>
#include <string>
#include <vector>

#include "layout.h"
#include "scene_test_support.h"

namespace vuro {

// A sentence of a generated scene is a Triple whose indices point into
// GeneratedScene::names; the scene builds as TestScene(names, sentences).
struct GeneratedScene {
    // Instance names in the order the sentences first name them, which is
    // the order of the scene list.
    std::vector<std::string> names;
    std::vector<Triple> sentences;  // in the order they are said
    // User-like scenes only: for every instance its cell in the picture that
    // the sentences describe. Every sentence holds there but the mistakes.
    std::vector<Pos> hidden;

    int objectCount() const { return static_cast<int>(names.size()); }
};

// Appends the sentence "carrier relation reference", giving a name that no
// sentence has named before the next index.
void say(GeneratedScene& scene, const std::string& carrier, int relation,
         const std::string& reference);

enum class Density {
    sparse,  // each object related to one or two others
    dense,   // each object related to two or three others
};

// A scene as a user writes it about a picture in mind: `objects` instances
// (1 to 150) on distinct cells, each sentence a relation that holds between
// two near objects (at most two cells apart), objects introduced one after
// another next to one already described. `mistakes` sentences (at most as
// many as there are sentences) then name a relation that fails in the
// picture. With `groups` above 1 the objects form that many parts of the
// picture that no sentence relates to each other, described one after the
// other (at least two objects a part). An object that no relation reaches
// (a scene of one object) is said to stand "neben" itself, so that every
// object is named.
GeneratedScene userLikeScene(int objects, Density density, int mistakes, unsigned seed,
                             int groups = 1);

// `sentences` sentences over `objects` instances (2 or more), each with a
// random relation between two different instances. When there are at least
// as many sentences as instances, every instance carries one of them, so
// every instance is named.
GeneratedScene randomScene(int objects, int sentences, unsigned seed);

// A chain of linkCount + 1 houses haus#0 ... : each links to the next by
// "links von", every link whose number is a multiple of `everyXber`
// (starting with link 0) by "xber". REQUIRES: everyXber >= 1.
GeneratedScene chainScene(int linkCount, int everyXber);

// Reads vuro's input up to the line ";": the directory answer, then one
// sentence a line in the form "carrier phrase reference" (e.g.
// "haus#1 links von baum#1"). Throws std::runtime_error naming the line when
// one has another form or the ";" line is missing.
GeneratedScene readSceneText(std::istream& in);

// Writes the scene as vuro's input up to the ";" line, in the form
// readSceneText reads, with the directory answer "default".
void writeSceneText(const GeneratedScene& scene, std::ostream& out);

}  // namespace vuro
