#pragma once

// What the end-to-end tests of vuro and vuro-layout share.

#include <filesystem>
#include <string>

#include "test_files.h"

// A working directory whose picture directory bilder/ holds haus.xpm.
class WorkDir {
public:
    WorkDir() {
        std::filesystem::create_directory(dir_.file("bilder"));
        writeFile(dir_.file("bilder/haus.xpm"), "\"2 2 2 1\" \"  c None\" \". c #804020\" \". \" \" .\"");
    }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// Both programs greet and ask for the picture directory alike ...
inline const std::string opening =
    "INITIALISIERE...\n"
    "Lade Objekte aus Verzeichnis [\"default\" wird ersetzt durchx \"bilder/\"]: ";
// ... and report loading a picture directory that holds the one picture
// `name`.xpm so (3 entries with "." and "..") ...
inline std::string loaded(const std::string& name) {
    return "Lade Objekte...\n\t3 Dateien gefunden.\n\tObjekt \"" + name +
           "\" geladen.\n1 Objekte geladen.\nFERTIG.\n";
}
// ... such as the one of a WorkDir.
inline const std::string loadedHaus = loaded("haus");

inline std::string prompts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "vuro> ";
    return text;
}
