// The vuro-layout program: reads the picture directory and the sentences as
// vuro does, places the scene and prints where every instance stands, then
// the layout's cost and the number of search passes. It draws nothing.
//   vuro-layout [--budget STEPS]   STEPS: the search's work budget
//                                  (a whole number from 0 on)

#include <charconv>
#include <cstring>
#include <iostream>

#include "dialogue.h"

using namespace vuro;

namespace {

// The budget named on the command line; false when the arguments are not
// "--budget" and a whole number.
bool readBudget(int argc, char** argv, std::int64_t& budget) {
    if (argc == 1) return true;
    if (argc != 3 || std::strcmp(argv[1], "--budget") != 0) return false;
    const char* end = argv[2] + std::strlen(argv[2]);
    const auto [stop, error] = std::from_chars(argv[2], end, budget);
    return error == std::errc() && stop == end && stop != argv[2] && budget >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t budget = defaultPlacementBudget;
    if (!readBudget(argc, argv, budget)) {
        std::cerr << "Aufruf: vuro-layout [--budget SCHRITTE]\n";
        return 2;
    }
    return runGuarded([budget] {
        SceneInput input;
        if (!readScene(input)) return 1;
        completeRelations(input.scene);
        const PlacementResult placed = searchLayout(input.scene, budget);
        for (Object* instance : input.scene) {
            const Pos cell = placed.layout.positions.at(instance);
            std::cout << instance->name << " " << cell.x << " " << cell.y << " " << cell.z << "\n";
        }
        std::cout << "cost " << placed.layout.cost << "\n";
        std::cout << "passes " << placed.passes << "\n";
        return 0;
    });
}
