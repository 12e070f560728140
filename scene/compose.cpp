#include "compose.h"

#include <iostream>

#include "dialogue.h"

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
    // A path with a zero byte cannot reach the platform whole; writing to the
    // shorter path would put the picture where nobody asked for it.
    if (path.find('\0') != std::string::npos) throw std::string("Could not write file!");
    canvas.write(path.c_str());
}

int placeDrawAndWrite(const std::vector<Object*>& scene) {
    const Complex layout = searchLayout(scene).layout;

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
