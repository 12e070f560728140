/*
 * Builds small scenes for tests and predicts how much work the literal search will spend on them.
 * TestScene owns the instances and writes sentences into their relation maps, where relations and
 * references are held as pointers. NodeCounter turns those pointers into scene indices once and
 * then replays the search on numbered cells, pass after pass. CapturedStream is independent of
 * both and only exchanges a stream's buffer.
 */
#include "scene_test_support.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <utility>

#include "layout.h"

namespace vuro {

// The subtraction gives an index only because getInverse points into the same `relations` table.
int inverseOf(int relation) {
    return static_cast<int>(getInverse(&relations[relation]) - relations);
}

namespace {

std::vector<std::string> numberedNames(int size) {
    std::vector<std::string> names;
    for (int i = 0; i < size; ++i) names.push_back("o#" + std::to_string(i));
    return names;
}

}  // namespace

TestScene::TestScene(int size) : TestScene(numberedNames(size)) {}

TestScene::TestScene(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        list_.push_back(&instances_.emplace_back(name, Pixmap(1, 1, 0xFFFFFF)));
}

TestScene::TestScene(int size, const std::vector<Triple>& sentences)
    : TestScene(numberedNames(size), sentences) {}

TestScene::TestScene(const std::vector<std::string>& names, const std::vector<Triple>& sentences)
    : TestScene(names) {
    for (const Triple& sentence : sentences) record(sentence);
    normalise();
}

void TestScene::record(Triple sentence) {
    // Indexing the map creates an empty list when the carrier has none for this relation yet.
    std::vector<Object*>& references =
        (*this)[sentence.carrier].relationMap[&relations[sentence.relation]];
    Object* reference = &(*this)[sentence.reference];
    if (std::find(references.begin(), references.end(), reference) == references.end())
        references.push_back(reference);
}

void TestScene::append(Triple entry) {
    (*this)[entry.carrier].relationMap[&relations[entry.relation]].push_back(
        &(*this)[entry.reference]);
}

void TestScene::normalise() {
    for (Object* instance : list_) resort(instance);
}

// rdbuf installs the new buffer and returns the old one. `text_` is declared before `saved_`, so
// it is already built when its buffer is handed over.
CapturedStream::CapturedStream(std::ostream& stream)
    : stream_(stream), saved_(stream.rdbuf(text_.rdbuf())) {}

// The old buffer goes back before `text_` is destroyed; otherwise the stream would point to a dead
// buffer.
CapturedStream::~CapturedStream() {
    stream_.rdbuf(saved_);
}

namespace {

// Numbers the cells in the order of the x, y, z scan. Cell 149 of the 6 x 5 x 5 grid gives 149 /
// 25 = 5, 29 % 5 = 4 and 149 % 5 = 4, so (5, 4, 4).
Pos cellAt(int cell) {
    return {cell / (gridHeight * gridDepth), cell / gridDepth % gridHeight, cell % gridDepth};
}

class NodeCounter {
  public:
    NodeCounter(const std::vector<Object*>& scene, long cap) : cap_(cap), at_(scene.size()) {
        // Each object's distinct (relation, reference) pairs, references by
        // their index in the scene: a reference listed twice under one
        // relation counts once, as in `unfulfilled`.
        for (Object* object : scene) {
            std::vector<std::pair<const Relation*, std::size_t>> pairs;
            for (const auto& [relation, references] : object->relationMap)
                for (Object* reference : references) {
                    // A reference that is not in the scene gets the index scene.size(), which lies
                    // above every level, so it never adds to a count.
                    const auto index = static_cast<std::size_t>(
                        std::find(scene.begin(), scene.end(), reference) - scene.begin());
                    const std::pair<const Relation*, std::size_t> pair{relation, index};
                    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                        pairs.push_back(pair);
                }
            pairs_.push_back(std::move(pairs));
        }
    }

    long count() {
        // Each pass counts at least its first node and `nodes_` runs on across passes, so the cap
        // ends this loop even when no allowance suffices.
        for (int allowance = 0;; ++allowance) {
            // The array starts out all false; without this the first pass would see no free cell.
            free_.fill(true);
            const int found = descend(0, 0, allowance);
            if (found != 0) return found > 0 ? nodes_ : -1;
        }
    }

  private:
    // 1 when a path within the allowance completes, -1 when the cap is
    // passed, 0 otherwise.
    int descend(std::size_t level, int cost, int allowance) {
        if (cost > allowance) return 0;
        if (++nodes_ > cap_) return -1;
        if (level == at_.size()) return 1;
        int best = 1000000000;
        std::vector<int> candidates;
        for (int cell = 0; cell < gridCells; ++cell) {
            if (!free_[cell]) continue;
            const Pos p = cellAt(cell);
            int u = 0;
            for (const auto& [relation, index] : pairs_[level]) {
                if (index > level) continue;  // not placed yet
                // An object related to itself is measured at the cell under trial, since
                // `at_[level]` is not set until a candidate is chosen.
                u += !isGood(*relation, p, index == level ? p : at_[index]);
            }
            // A new minimum empties the list and then also passes the next test, which adds its
            // cell.
            if (u < best) candidates.clear(), best = u;
            if (u == best) candidates.push_back(cell);
        }
        // The literal search tries the cells of the smallest count from the
        // last scanned to the first.
        for (auto cell = candidates.rbegin(); cell != candidates.rend(); ++cell) {
            free_[*cell] = false;
            at_[level] = cellAt(*cell);
            const int found = descend(level + 1, cost + best, allowance);
            // The cell is released before the result is examined, so `free_` is whole again on
            // every way out.
            free_[*cell] = true;
            if (found != 0) return found;
        }
        return 0;
    }

    long cap_;
    long nodes_ = 0;
    std::vector<std::vector<std::pair<const Relation*, std::size_t>>> pairs_;
    std::vector<Pos> at_;
    std::array<bool, gridCells> free_{};
};

}  // namespace

long literalNodes(const std::vector<Object*>& scene, long cap) {
    return NodeCounter(scene, cap).count();
}

}  // namespace vuro
