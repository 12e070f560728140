// The fast placement search against the passes of the literal one, on small
// scenes decoded from the bytes: the first byte gives the number of objects
// (0 to 7), every further three bytes one sentence (carrier, relation,
// reference), recorded as the sentence interpreter records it. Any difference
// in cells, cost, passes or console output aborts. Scenes on which the
// literal passes would visit too many search nodes are left out.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "placement.h"
#include "scene_check.h"
#include "search.h"

namespace {

constexpr int maxObjects = 7;
constexpr std::size_t maxSentences = 16;
constexpr long literalNodeCap = 1500;

// The nodes that the literal passes visit, walked the same way, or -1 once
// more than `cap`; keeps the fuzzer clear of scenes that would keep the
// literal search busy for minutes. Counts from flat tables, since this runs
// on every input.
class NodeCounter {
public:
    NodeCounter(const std::vector<Object*>& scene, long cap) : cap_(cap), at_(scene.size()) {
        // Each object's distinct (relation, reference) pairs, references by
        // their index in the scene.
        for (Object* object : scene) {
            std::vector<std::pair<const Relation*, std::size_t>> pairs;
            for (const auto& [relation, references] : object->relationMap)
                for (Object* reference : references) {
                    std::size_t index = 0;
                    while (scene[index] != reference) ++index;
                    const std::pair<const Relation*, std::size_t> pair{relation, index};
                    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
                }
            pairs_.push_back(std::move(pairs));
        }
    }

    long count() {
        for (int allowance = 0;; ++allowance) {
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
            const Pos p{cell / (gridHeight * gridDepth), cell / gridDepth % gridHeight, cell % gridDepth};
            int u = 0;
            for (const auto& [relation, index] : pairs_[level]) {
                if (index > level) continue;  // not placed yet
                u += !isGood(*relation, p, index == level ? p : at_[index]);
            }
            if (u < best) candidates.clear(), best = u;
            if (u == best) candidates.push_back(cell);
        }
        for (auto cell = candidates.rbegin(); cell != candidates.rend(); ++cell) {
            free_[*cell] = false;
            at_[level] = {*cell / (gridHeight * gridDepth), *cell / gridDepth % gridHeight, *cell % gridDepth};
            const int found = descend(level + 1, cost + best, allowance);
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const int count = bytes[0] % (maxObjects + 1);
    std::deque<Object> owned;
    std::vector<Object*> scene;
    for (int i = 0; i < count; ++i) {
        scene.push_back(&owned.emplace_back("o#" + std::to_string(i), Pixmap(1, 1, 0xFFFFFF)));
    }
    for (std::size_t at = 1; count > 0 && at + 3 <= size && at / 3 < maxSentences; at += 3) {
        Object* carrier = scene[bytes[at] % count];
        Relation* relation = &relations[bytes[at + 1] % relationCount];
        Object* reference = scene[bytes[at + 2] % count];
        std::vector<Object*>& references = carrier->relationMap[relation];
        bool listed = false;
        for (Object* o : references) listed = listed || o == reference;
        if (!listed) references.push_back(reference);
    }
    for (Object* object : scene) resort(object);

    if (NodeCounter(scene, literalNodeCap).count() < 0) return 0;

    std::vector<Object*> objects = scene;
    int passes = 0;
    Complex literal;
    std::ostringstream literalConsole;
    std::streambuf* const savedConsole = std::cout.rdbuf(literalConsole.rdbuf());
    literal = runPasses(objects, passes);
    std::cout.rdbuf(savedConsole);

    auto sameAsLiteral = [&](const PlacementResult& fast) {
        if (fast.passes != passes || fast.layout.cost != literal.cost) std::abort();
        if (fast.provenCost != literal.cost) std::abort();
        if (fast.layout.grid != literal.grid) std::abort();
        for (Object* object : scene)
            if (fast.layout.positions.at(object) != literal.positions.at(object)) std::abort();
    };

    std::ostringstream console;
    const PlacementResult fast = placeScene(scene, defaultPlacementBudget, console);
    // The literal passes were short here; a fast search that runs out of
    // budget on such a scene has gone astray.
    if (fast.budgetExhausted) std::abort();
    if (console.str() != literalConsole.str()) std::abort();
    sameAsLiteral(fast);
    checkLayout(scene, fast.layout);

    // With a budget too small to finish, the answer is a layout of the scene
    // whose cost brackets the best one together with the proven cost.
    std::ostringstream shortConsole;
    const std::int64_t shortBudget = 1 + size % 64;
    const PlacementResult cut = placeScene(scene, shortBudget, shortConsole);
    if (shortConsole.str() != ".") std::abort();
    checkLayout(scene, cut.layout);
    if (!cut.budgetExhausted) {
        sameAsLiteral(cut);
    } else if (cut.passes != cut.layout.cost + 1 || cut.provenCost > literal.cost ||
               literal.cost > cut.layout.cost) {
        std::abort();
    }
    return 0;
}
