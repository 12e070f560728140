#include "compose.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "search.h"

Pixmap compose(const Complex& layout) {
    Pixmap canvas(canvasHeight, canvasWidth, 0xFFFFFF);
    for (int z = 0; z < gridDepth; ++z)
        for (int x = 0; x < gridWidth; ++x)
            for (int y = 0; y < gridHeight; ++y) {
                const Object* object = layout.grid[x][y][z];
                if (object == nullptr) continue;
                const Pos cell{x, y, z};
                canvas.layOver(object->image, cellTop(cell), cellLeft(cell), 0xFFFFFF);
            }
    return canvas;
}

void writePicture(const Pixmap& canvas, const std::string& path) {
    struct stat status;
    const bool existedBefore = ::lstat(path.c_str(), &status) == 0;
    try {
        canvas.write(path.c_str());
    } catch (...) {
        if (!existedBefore) ::unlink(path.c_str());
        throw;
    }
}

int placeDrawAndWrite(std::vector<Object*>& scene) {
    for (Object* instance : scene) resort(instance);
    int passes = 0;
    const Complex layout = runPasses(scene, passes);
    std::cout << "\n";

    Pixmap canvas;
    try {
        canvas = compose(layout);
    } catch (const std::string& message) {
        std::cerr << message << "\n";
        return 1;
    }

    std::cout << "Schreiben nach: ";
    std::string path;
    if (!(std::cin >> path)) {
        std::cerr << "Die Eingabe endete, bevor ein Dateiname genannt wurde. Es wird kein Bild "
                     "geschrieben.\n";
        return 1;
    }
    try {
        writePicture(canvas, path);
    } catch (const std::string& message) {
        std::cerr << message << "\n";
        return 1;
    }
    std::cout << "Geschrieben!\n";
    return 0;
}
