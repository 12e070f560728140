// The fast placement search against the passes of the literal one, on small
// scenes decoded from the bytes: the first byte gives the number of objects
// (0 to 7), every further three bytes one sentence (carrier, relation,
// reference), recorded as the sentence interpreter records it. Any difference
// in cells, cost, passes or console output aborts. Scenes on which the
// literal passes would visit too many search nodes are left out. The same
// scene with a small budget checks the fallback's layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "layout.h"
#include "placement.h"
#include "scene_check.h"
#include "scene_test_support.h"
#include "search.h"

using namespace vuro;

namespace {

constexpr int maxObjects = 7;
constexpr std::size_t maxSentences = 16;
constexpr long literalNodeCap = 1500;

// The cost of the front-candidate path: each object, in scene order, on the
// last cell scanned among the free cells of its smallest count.
int frontPathCost(const std::vector<Object*>& scene) {
    Complex layout;
    int cost = 0;
    for (Object* object : scene) {
        int best = 1000000000;
        Pos front;
        for (int x = 0; x < gridWidth; ++x)
            for (int y = 0; y < gridHeight; ++y)
                for (int z = 0; z < gridDepth; ++z) {
                    if (layout.grid[x][y][z] != nullptr) continue;
                    const int count = unfulfilled(object, {x, y, z}, layout);
                    if (count <= best) {
                        best = count;
                        front = {x, y, z};
                    }
                }
        layout.grid[front.x][front.y][front.z] = object;
        layout.positions[object] = front;
        cost += best;
    }
    return cost;
}

// Whether every object of the complete `layout` stands, in scene order, on a
// free cell whose count toward the objects before it is the smallest among
// the free cells at that moment: the only layouts the passes can reach.
bool followsTheMinimalCountRule(const std::vector<Object*>& scene, const Complex& layout) {
    Complex partial;
    for (Object* object : scene) {
        const Pos at = layout.positions.at(object);
        const int count = unfulfilled(object, at, partial);
        for (int x = 0; x < gridWidth; ++x)
            for (int y = 0; y < gridHeight; ++y)
                for (int z = 0; z < gridDepth; ++z)
                    if (partial.grid[x][y][z] == nullptr &&
                        unfulfilled(object, {x, y, z}, partial) < count)
                        return false;
        partial.grid[at.x][at.y][at.z] = object;
        partial.positions[object] = at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const int count = bytes[0] % (maxObjects + 1);
    TestScene built(count);
    for (std::size_t at = 1; count > 0 && at + 3 <= size && at / 3 < maxSentences; at += 3)
        built.record({bytes[at] % count, bytes[at + 1] % relationCount, bytes[at + 2] % count});
    built.normalise();
    const std::vector<Object*>& scene = built.list();

    if (literalNodes(scene, literalNodeCap) < 0) return 0;

    std::vector<Object*> objects = scene;
    int passes = 0;
    Complex literal;
    std::string literalConsole;
    {
        const CapturedStream console(std::cout);
        literal = runPasses(objects, passes);
        literalConsole = console.text();
    }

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
    if (console.str() != literalConsole) std::abort();
    sameAsLiteral(fast);
    checkLayout(scene, fast.layout);

    // With a budget too small to finish, the answer is the fallback's layout:
    // one the passes could reach, whose cost brackets the best one together
    // with the proven cost and is no worse than the front-candidate path.
    // The budget runs from 1 to 1,024 steps: on these scenes the exact
    // search runs out of the smaller ones, and the larger ones leave the
    // fallback enough to better the front-candidate path now and then.
    std::ostringstream shortConsole;
    const std::int64_t shortBudget = 1 + (size * 131 + bytes[size - 1]) % 1024;
    const PlacementResult cut = placeScene(scene, shortBudget, shortConsole);
    if (shortConsole.str() != ".") std::abort();
    checkLayout(scene, cut.layout);
    if (!followsTheMinimalCountRule(scene, cut.layout)) std::abort();
    if (!cut.budgetExhausted) {
        sameAsLiteral(cut);
    } else if (cut.passes != cut.layout.cost + 1 || cut.provenCost > literal.cost ||
               literal.cost > cut.layout.cost || cut.provenCost > cut.layout.cost ||
               cut.frontCost != frontPathCost(scene) || cut.layout.cost > cut.frontCost) {
        std::abort();
    }
    return 0;
}
