// The vuro program: composes a picture from German sentences about objects
// of a picture library.

#include "compose.h"
#include "dialogue.h"

int main() {
    return runGuarded([] {
        SceneInput input;
        if (!readScene(input)) return 1;
        return placeDrawAndWrite(input.scene);
    });
}
