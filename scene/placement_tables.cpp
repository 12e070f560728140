/*
 * Turns a scene and its relations into lookup tables and keeps running violation counts while
 * objects are put on cells. The relation tables are built once; makeProblem reads them to give
 * every relation set of the scene its own rows of failures per reference and carrier cell.
 * PartialLayout adds such a row to the counts of later partners when an object is placed and
 * subtracts it on removal, so the cost of a cell is read rather than recomputed. frontPath chains
 * these steps into one greedy layout, and layoutOf turns cell indices back into grid positions.
 */
#include "placement_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace vuro::placement {

// Inverse of cellIndex for indices from 0 to cellCount - 1. With 6 x 5 x 5 cells, 149 gives x =
// 149 / 25 = 5, y = 29 % 5 = 4, z = 4.
Pos cellPos(int cell) {
    return {cell / (gridHeight * gridDepth), cell / gridDepth % gridHeight, cell % gridDepth};
}

int cellIndex(Pos p) {
    return (p.x * gridHeight + p.y) * gridDepth + p.z;
}

namespace {

// Each difference is shifted to start at 0 before the three are packed, z fastest. Equal cells
// give (5 * 9 + 4) * 9 + 4 = 445, the middle of 0..890.
int offsetIndex(int dx, int dy, int dz) {
    return ((dx + gridWidth - 1) * (2 * gridHeight - 1) + dy + gridHeight - 1) *
               (2 * gridDepth - 1) +
           dz + gridDepth - 1;
}

}  // namespace

const Tables& tables() {
    // Built on the first call; every later call returns the same object.
    static const Tables built = [] {
        Tables t;
        // The reference stays at the origin and the carrier stands at the difference itself, so
        // one entry serves all cell pairs that far apart. This holds only while isGood judges by
        // the difference of the positions.
        const Pos origin{0, 0, 0};
        for (int mask = 0; mask < maskCount; ++mask) {
            t.pairMinimum[mask] = unreachable;
            for (int dx = 1 - gridWidth; dx < gridWidth; ++dx)
                for (int dy = 1 - gridHeight; dy < gridHeight; ++dy)
                    for (int dz = 1 - gridDepth; dz < gridDepth; ++dz) {
                        int count = 0;
                        for (int r = 0; r < relationCount; ++r)
                            if ((mask >> r & 1) && !isGood(relations[r], Pos{dx, dy, dz}, origin))
                                ++count;
                        t.violated[mask][offsetIndex(dx, dy, dz)] =
                            static_cast<std::uint8_t>(count);
                        // Two objects never share a cell, so the zero offset must not lower the
                        // minimum. Its violated entry is still filled, because the fail rows also
                        // cover carrier == reference.
                        if (dx != 0 || dy != 0 || dz != 0)
                            t.pairMinimum[mask] = std::min(t.pairMinimum[mask], count);
                    }
        }
        for (int a = 0; a < cellCount; ++a)
            for (int b = 0; b < cellCount; ++b) {
                const Pos pa = cellPos(a), pb = cellPos(b);
                t.offset[b][a] =
                    static_cast<std::int16_t>(offsetIndex(pa.x - pb.x, pa.y - pb.y, pa.z - pb.z));
            }
        return t;
    }();
    return built;
}

Problem makeProblem(const std::vector<Object*>& scene) {
    Problem problem;
    problem.count = static_cast<int>(scene.size());
    std::map<Object*, int> index;
    for (int i = 0; i < problem.count; ++i) index[scene[i]] = i;
    problem.earlier.resize(problem.count);
    problem.later.resize(problem.count);
    problem.firstEarlier.assign(problem.count, problem.count);
    problem.lastEarlier.assign(problem.count, -1);
    for (int k = 0; k < problem.count; ++k) {
        // Ordered by earlier object, so the links in earlier[k] ascend. A relation listed twice
        // toward the same object sets the same bit and counts once.
        std::map<int, int> masks;
        for (int r = 0; r < relationCount; ++r) {
            auto list = scene[k]->relationMap.find(&relations[r]);
            if (list == scene[k]->relationMap.end()) continue;
            for (Object* reference : list->second)
                if (auto j = index.find(reference); j != index.end() && j->second < k)
                    masks[j->second] |= 1 << r;
        }
        for (auto [j, mask] : masks) {
            // Rows depend on the mask alone, so they are computed only when a mask first appears
            // and are shared by all pairs that have it.
            if (auto [rows, added] = problem.failRows.try_emplace(mask); added) {
                const Tables& t = tables();
                for (int reference = 0; reference < cellCount; ++reference)
                    for (int carrier = 0; carrier < cellCount; ++carrier)
                        rows->second[reference][carrier] =
                            static_cast<std::uint8_t>(t.fails(mask, carrier, reference));
            }
            problem.earlier[k].push_back({j, mask});
            problem.later[j].push_back({k, mask});
            problem.firstEarlier[k] = std::min(problem.firstEarlier[k], j);
            problem.lastEarlier[k] = std::max(problem.lastEarlier[k], j);
        }
    }
    return problem;
}

// The comparisons run as vector code into one byte per cell, and a
// multiplication gathers each eight bytes of 0 or 1, read as one word,
// into eight bits (byte k times 2 to the 56 - 7k lands on bit 56 + k, and
// no two products meet or carry there).
CellSet cellsHolding(const CellValues& values, int value) {
    static_assert(std::endian::native == std::endian::little,
                  "eight bytes read as one word hold the first byte lowest");
    // Zeroed because the bytes past cellCount are never written below; they must stay 0 or the set
    // would gain cells outside the grid.
    CellBytes equal{};
    for (int c = 0; c < cellCount; ++c) equal[c] = values[c] == value;
    CellSet cells;
    for (int w = 0; w < 3; ++w)
        for (int group = 0; group < 8; ++group) {
            std::uint64_t eight;
            std::memcpy(&eight, &equal[w * 64 + group * 8], sizeof eight);
            // With bytes 0 and 3 set, the top byte of the product is 1 + 8 = 9, which then moves
            // to the group's place in the word.
            cells.words[w] |= (eight * 0x0102040810204080) >> 56 << (group * 8);
        }
    return cells;
}

// Each eight bits, copied into every byte of a word, keep bit k in byte k,
// and adding 127 to each byte carries what is left into its top bit.
CellBytes bytesOf(const CellSet& cells) {
    CellBytes bytes;
    for (int w = 0; w < 3; ++w)
        for (int group = 0; group < 8; ++group) {
            const std::uint64_t bits = cells.words[w] >> (group * 8) & 0xff;
            const std::uint64_t kept = bits * 0x0101010101010101 & 0x8040201008040201;
            // No byte carries into the next, since the largest sum is 128 + 127 = 255. For bits =
            // 5, bytes 0 and 2 keep 1 and 4, reach 128 and 131, and both end as 1.
            const std::uint64_t eight = ((kept + 0x7f7f7f7f7f7f7f7f) & 0x8080808080808080) >> 7;
            std::memcpy(&bytes[w * 64 + group * 8], &eight, sizeof eight);
        }
    return bytes;
}

PartialLayout::PartialLayout(const Problem& problem)
    : counts(problem.count), cell(problem.count, noCell) {
    for (auto& cells : counts) cells.fill(0);
    owner.fill(noObject);
}

// Expects an unplaced object and a free cell. Only later partners are updated, so each related
// pair is counted once, on its later object, whatever the order of placing.
void PartialLayout::place(const Problem& problem, int object, int at) {
    owner[at] = object;
    cell[object] = at;
    for (const Link& link : problem.later[object]) {
        const auto& fails = problem.failRows.at(link.mask)[at];
        CellValues& partner = counts[link.other];
        for (int c = 0; c < cellCount; ++c) partner[c] += fails[c];
    }
}

void PartialLayout::remove(const Problem& problem, int object) {
    // Read before the cell is cleared, since it selects the same rows that place added.
    // Subtracting them restores the counts, so objects may be removed in any order.
    const int at = cell[object];
    for (const Link& link : problem.later[object]) {
        const auto& fails = problem.failRows.at(link.mask)[at];
        CellValues& partner = counts[link.other];
        for (int c = 0; c < cellCount; ++c) partner[c] -= fails[c];
    }
    owner[at] = noObject;
    cell[object] = noCell;
}

// The two smallest counts run as plain loops without branches, which the
// compiler turns into vector code: every node asks for them, for its own
// object and in its bounds for each object still to place. A count plus
// unreachable does not overflow.
int PartialLayout::smallestCount(int object) const {
    const CellValues& count = counts[object];
    // Also the result when no cell is free, as taken cells never fall below it.
    int best = unreachable;
    for (int c = 0; c < cellCount; ++c)
        best = std::min(best, count[c] + (owner[c] == noObject ? 0 : unreachable));
    return best;
}

int PartialLayout::smallestOpenCount(int object, CellSet& cheapest) const {
    const CellValues& count = counts[object];
    CellValues open;  // the counts, at least unreachable on the cells that are not open
    for (int c = 0; c < cellCount; ++c)
        open[c] = count[c] + (owner[c] == noObject ? 0 : unreachable);
    // Gives loose cells their plain count back even when they are taken. The visitor returns false
    // so that anyOf goes through the whole set.
    loose.anyOf([&](int c) {
        open[c] = count[c];
        return false;
    });
    int best = unreachable;
    for (int value : open) best = std::min(best, value);
    // A best below unreachable can't match a closed cell, so the set holds open cells only; with
    // no open cell it is empty.
    cheapest = best < unreachable ? cellsHolding(open, best) : CellSet{};
    return best;
}

CellSet PartialLayout::openCells() const {
    CellSet open;
    for (int c = 0; c < cellCount; ++c)
        if (isOpen(c)) open.add(c);
    return open;
}

std::vector<int> frontPath(const Problem& problem, int& cost) {
    PartialLayout layout(problem);
    cost = 0;
    for (int level = 0; level < problem.count; ++level) {
        const int best = layout.smallestCount(level);
        // Scanning down makes ties go to the highest index. The loop ends because best came from a
        // free cell, which requires at most cellCount objects. Without relations, object 0 gets
        // cell 149 and object 1 cell 148.
        int cell = cellCount - 1;
        while (!layout.isFree(cell) || layout.counts[level][cell] != best) --cell;
        layout.place(problem, level, cell);
        // Counts toward earlier objects are final at this point, so these sums add up to the cost
        // of the whole layout.
        cost += best;
    }
    return layout.cell;
}

// Needs a real cell for every object, none of them noCell, in the order of the scene. The cost is
// stored as given, not checked against the positions.
Complex layoutOf(const std::vector<Object*>& scene, const std::vector<int>& cells, int cost) {
    Complex layout;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        const Pos p = cellPos(cells[i]);
        layout.grid[p.x][p.y][p.z] = scene[i];
        layout.positions[scene[i]] = p;
    }
    layout.cost = cost;
    return layout;
}

}  // namespace vuro::placement
