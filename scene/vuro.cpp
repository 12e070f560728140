// The vuro program: composes a picture from German sentences about objects
// of a picture library.

#include <csignal>

#include "dialogue.h"

using namespace vuro;

int main() {
    // Past a file size limit a write then fails and is reported, with the
    // earlier file kept, instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    return runGuarded([] {
        SceneInput input;
        if (!readScene(input)) return 1;
        completeRelations(input.scene);
        const PlacementResult placed = searchLayout(input.scene);
        return writeToAskedPath(drawLayout(placed.layout));
    });
}
