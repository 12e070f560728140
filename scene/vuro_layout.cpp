// The vuro-layout program: reads the picture directory and the sentences as
// vuro does, places the scene and prints where every instance stands, then
// the layout's cost and the number of search passes. It draws nothing.

#include <deque>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "dialogue.h"
#include "placement.h"

int main() {
    return runGuarded([] {
        std::vector<Object> library;
        if (!loadLibrary(library)) return 1;

        std::deque<Object> instances;  // owns every scene instance until the end of the run
        std::map<std::string, Object*> names;
        std::vector<Object*> scene;
        if (!readSentences(library, names, scene, instances)) return 1;

        for (Object* instance : scene) resort(instance);
        const PlacementResult placed = placeScene(scene, defaultPlacementBudget, std::cout);
        std::cout << "\n";
        if (placed.budgetExhausted) std::cerr << placementBudgetWarning;
        for (Object* instance : scene) {
            const Pos cell = placed.layout.positions.at(instance);
            std::cout << instance->name << " " << cell.x << " " << cell.y << " " << cell.z << "\n";
        }
        std::cout << "cost " << placed.layout.cost << "\n";
        std::cout << "passes " << placed.passes << "\n";
        return 0;
    });
}
