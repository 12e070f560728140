/*
 * Defines the fixed relation table, finds a relation's opposite by scanning it, and gives Object
 * its constructors. getInverse returns a pointer into the table itself, so callers can compare it
 * by address or subtract `relations` to get an index.
 */
#include "relations.h"

#include <utility>

namespace vuro {

Relation relations[relationCount] = {
    {-1, 0, 0, "links von"}, {1, 0, 0, "rechts von"}, {0, 0, 0, "neben"}, {0, 0, 1, "vor"},
    {0, 0, -1, "hinter"},    {0, -1, 0, "xber"},      {0, 1, 0, "unter"},
};

Relation::Relation(int dx, int dy, int dz, std::string phrase)
    : dx(dx), dy(dy), dz(dz), phrase(std::move(phrase)) {}

Relation* getInverse(const Relation* relation) {
    const Relation inverse(-relation->dx, -relation->dy, -relation->dz);
    // {0, 0, 0} negates to itself, so "neben" is its own inverse.
    for (Relation& entry : relations)
        if (entry.dx == inverse.dx && entry.dy == inverse.dy && entry.dz == inverse.dz)
            return &entry;
    return nullptr;
}

Object::Object() : name("nothing"), image(50, 50, 0xFFFFFF) {}

Object::Object(std::string name, Pixmap image) : name(std::move(name)), image(std::move(image)) {}

Object::Object(const Object& other) : name(other.name), image(other.image) {}

}  // namespace vuro
