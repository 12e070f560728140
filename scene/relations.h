#pragma once

#include <map>
#include <string>
#include <vector>

#include "pixmap.h"

namespace vuro {

// One spatial relation: on which side of its reference the object that
// carries it lies (-1, 0 or +1 on x, y and z of the layout grid), and the
// words that name it in a sentence.
struct Relation {
    int dx;
    int dy;
    int dz;
    std::string phrase;

    Relation(int dx, int dy, int dz, std::string phrase = "");
};

// The seven relations that sentences can name, in their fixed order:
// "links von", "rechts von", "neben", "vor", "hinter", "xber", "unter".
// Everywhere else a relation is a pointer into this table; a map keyed by
// Relation* therefore orders its keys as the table does.
inline constexpr int relationCount = 7;
extern Relation relations[relationCount];

// The table entry with the negated components of `relation`, or null when
// the table has none. Only the components are compared.
Relation* getInverse(const Relation* relation);

// A named picture and the relations it carries toward other objects. Library
// objects carry none; scene instances gain them from sentences. An object
// never owns the objects that its relationMap points to.
class Object {
  public:
    std::string name;
    Pixmap image;
    std::map<Relation*, std::vector<Object*>> relationMap;

    // "nothing", a white 50 x 50 picture, no relations.
    Object();
    Object(std::string name, Pixmap image);
    // A copy takes the name and picture but starts without relations. There
    // is no move constructor, so a moved-to object starts without them too:
    // keep objects that carry relations where they never move.
    Object(const Object& other);
    // Assignment copies the relations too (the pointers, not what they point to).
    Object& operator=(const Object& other) = default;
};

}  // namespace vuro
