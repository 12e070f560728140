/*
 * Places objects on the grid by depth-first search, repeated with a rising cost limit until one
 * layout completes. The recursion works on one shared layout and object list: a branch that
 * returns undoes its own changes, so the next candidate and the next pass start from the same
 * grid. Completion leaves by exception instead, and the result travels in `results`.
 */
#include "search.h"

#include <iostream>
#include <list>
#include <string>

namespace vuro {

void recConstruct(Complex& layout, std::vector<Object*>& objects, std::vector<Complex>& results,
                  int cost, int& allowance) {
    if (cost > allowance) return;

    std::size_t next = 0;
    while (next < objects.size() && objects[next] == nullptr) ++next;
    if (next == objects.size()) {
        layout.cost = cost;
        results.push_back(layout);
        std::cout << "." << std::flush;
        throw std::string();
    }

    Object* obj = objects[next];
    // On a full grid this bound stays, but the candidate list is then empty too, so it never
    // reaches the cost.
    int best = 1000000000;
    std::list<Pos> candidates;
    for (int x = 0; x < gridWidth; ++x)
        for (int y = 0; y < gridHeight; ++y)
            for (int z = 0; z < gridDepth; ++z) {
                if (layout.grid[x][y][z] != nullptr) continue;
                const Pos cell{x, y, z};
                const int count = unfulfilled(obj, cell, layout);
                if (count < best) {
                    candidates.assign(1, cell);
                    best = count;
                } else if (count == best) {
                    candidates.push_front(cell);
                }
            }

    while (!candidates.empty()) {
        const Pos p = candidates.front();
        layout.grid[p.x][p.y][p.z] = obj;
        layout.positions[obj] = p;
        objects[next] = nullptr;
        recConstruct(layout, objects, results, cost + best, allowance);
        objects[next] = obj;
        layout.grid[p.x][p.y][p.z] = nullptr;
        layout.positions[obj] = Pos();
        candidates.pop_front();
    }
}

Complex runPasses(std::vector<Object*>& objects, int& passes) {
    Complex layout;
    std::vector<Complex> results;
    passes = 0;
    while (results.empty()) {
        try {
            recConstruct(layout, objects, results, 0, passes);
        } catch (const std::string&) {
            // a pass ends this way when it has stored its layout
        }
        ++passes;
    }
    // The throw skipped the restoring steps, so every entry of `objects` is null by now.
    return results.back();
}

}  // namespace vuro
