// The vuro-layout program: reads the picture directory and the sentences as
// vuro does, places the scene and prints where every instance stands, then
// the layout's cost and the number of search passes. It draws nothing.

#include <iostream>

#include "dialogue.h"

int main() {
    return runGuarded([] {
        SceneInput input;
        if (!readScene(input)) return 1;
        completeRelations(input.scene);
        const PlacementResult placed = searchLayout(input.scene);
        for (Object* instance : input.scene) {
            const Pos cell = placed.layout.positions.at(instance);
            std::cout << instance->name << " " << cell.x << " " << cell.y << " " << cell.z << "\n";
        }
        std::cout << "cost " << placed.layout.cost << "\n";
        std::cout << "passes " << placed.passes << "\n";
        return 0;
    });
}
