/*
 * Places a scene by an exact search first and, if that finds no layout within its share of the
 * work, by an anytime search that starts from the deepest path and lower bound reached so far.
 * Both stages share one work counter, the bounds and the progress record. A separate function
 * words the German warning for an exhausted budget.
 */
#include "placement.h"

#include <ostream>

#include "placement_anytime.h"

namespace vuro {

using namespace placement;

namespace {

std::string relationsText(int count) {
    return std::to_string(count) + (count == 1 ? " Beziehung" : " Beziehungen");
}

}  // namespace

std::string placementBudgetWarning(const PlacementResult& result) {
    // \xF6 is "ö" as a single Latin-1 byte, not UTF-8.
    std::string text =
        "Warnung: Die Suche hat ihr Arbeitslimit erreicht. Verwendet wird die beste gefundene "
        "Anordnung, nicht unbedingt die beste m\xF6gliche. Sie verletzt " +
        relationsText(result.layout.cost) + "; ";
    if (result.provenCost == 0)
        text += "keine davon ist nachweislich unvermeidbar.\n";
    else
        text += "mindestens " + std::to_string(result.provenCost) +
                (result.provenCost == 1 ? " ist" : " sind") + " unvermeidbar.\n";
    return text;
}

PlacementResult placeScene(const std::vector<Object*>& scene, std::int64_t budget,
                           std::ostream& console, const ProgressReport& report) {
    const Problem problem = makeProblem(scene);
    Bounds bounds(problem);
    PlacementResult result;
    const std::vector<int> frontCells = frontPath(problem, result.frontCost);
    Progress progress;
    progress.bestCost = result.frontCost;

    // Dividing first avoids overflow but rounds down: a budget of 10 gives 6.
    WorkBudget work{budget / 4 * 3, 0};
    const ExactResult exact =
        searchExactly(problem, bounds, frontCells, result.frontCost, work, progress, report);
    if (exact.found) {
        result.layout = layoutOf(scene, exact.cells, exact.cost);
        // Allowances count from 0, so success at allowance 2 means 3 passes.
        result.passes = exact.allowance + 1;
        result.provenCost = exact.allowance;
    } else {
        // Spent work stays counted, so the fallback gets only what remains of the whole budget.
        work.limit = budget;
        progress.fallback = true;
        const AnytimeResult fallback =
            searchAnytime(problem, bounds, frontCells, result.frontCost, exact.allowance,
                          exact.deepestCells, exact.deepestLevel, work, progress, report);
        result.layout = layoutOf(scene, fallback.cells, fallback.cost);
        result.passes = fallback.cost + 1;
        result.provenCost = fallback.provenCost;
        result.budgetExhausted = true;
    }
    result.steps = work.spent;
    if (report) {
        // Sent once, after either stage, with the final state.
        progress.finished = true;
        report(progress);
    }
    console << "." << std::flush;
    return result;
}

}  // namespace vuro
