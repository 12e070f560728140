/*
 * Judges tentative positions against an object's spatial relations and completes relation lists
 * with their inverses. To score a position, unfulfilled takes each reference's place from the
 * layout and lets isGood compare the coordinates axis by axis. Positions play no part in resort,
 * which extends the very lists that unfulfilled reads. Both loops bind table entries by reference
 * because relationMap is keyed by their addresses.
 */
#include "layout.h"

#include <cstdlib>
#include <set>

namespace vuro {

namespace {

// The test that one component selects on its axis, with d = a - b.
bool axisHolds(int component, int d) {
    switch (component) {
        case 0:
            return d == 0;
        case -1:
            return d <= 0;
        case 1:
            return d >= 0;
        default:
            return true;
    }
}

}  // namespace

bool isGood(const Relation& relation, Pos a, Pos b) {
    // Three zeros mean nearness here; passed to axisHolds they would demand the same cell.
    if (relation.dx == 0 && relation.dy == 0 && relation.dz == 0)
        return std::abs(a.x - b.x) <= 1 && std::abs(a.z - b.z) <= 1 && a.y == b.y;
    return axisHolds(relation.dx, a.x - b.x) && axisHolds(relation.dy, a.y - b.y) &&
           axisHolds(relation.dz, a.z - b.z);
}

int unfulfilled(Object* obj, Pos pos, const Complex& layout) {
    const Pos unplaced;
    int count = 0;
    for (Relation& relation : relations) {
        auto list = obj->relationMap.find(&relation);
        if (list == obj->relationMap.end()) continue;
        // Renewed per relation, so a reference listed under both links and rechts is judged twice,
        // but repeats within one list once.
        std::set<Object*> counted;
        for (Object* reference : list->second) {
            if (counted.count(reference)) continue;
            // obj itself stands at pos in the tentative layout.
            Pos where = unplaced;
            if (reference == obj) {
                where = pos;
            } else if (auto found = layout.positions.find(reference);
                       found != layout.positions.end()) {
                where = found->second;
            }
            if (where == unplaced) continue;
            counted.insert(reference);
            if (!isGood(relation, pos, where)) ++count;
        }
    }
    return count;
}

void resort(Object* obj) {
    for (Relation& relation : relations) {
        auto list = obj->relationMap.find(&relation);
        if (list == obj->relationMap.end()) continue;
        Relation* inverse = getInverse(&relation);
        // Indexing (not iterators): appending may grow this very vector.
        const std::size_t entries = list->second.size();
        for (std::size_t i = 0; i < entries; ++i) {
            Object* reference = obj->relationMap[&relation][i];
            reference->relationMap[inverse].push_back(obj);
        }
    }
}

}  // namespace vuro
