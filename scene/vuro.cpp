// The vuro program: composes a picture from German sentences about objects
// of a picture library.

#include "dialogue.h"

using namespace vuro;

int main() {
    return runGuarded([] {
        SceneInput input;
        if (!readScene(input)) return 1;
        completeRelations(input.scene);
        const PlacementResult placed = searchLayout(input.scene);
        return writeToAskedPath(drawLayout(placed.layout));
    });
}
