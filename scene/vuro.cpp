// The vuro program: composes a picture from German sentences about objects
// of a picture library.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "compose.h"
#include "dialogue.h"

int main() {
    return runGuarded([] {
        std::vector<Object> library;
        if (!loadLibrary(library)) return 1;

        std::deque<Object> instances;  // owns every scene instance until the end of the run
        std::map<std::string, Object*> names;
        std::vector<Object*> scene;
        if (!readSentences(library, names, scene, instances)) return 1;

        return placeDrawAndWrite(scene);
    });
}
