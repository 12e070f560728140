#include "dialogue.h"

#include <exception>
#include <iostream>
#include <new>

#include "interpreter.h"
#include "loader.h"

namespace {

enum class LineRead { line, tooLong, ended };

// One line without its line end. A line longer than maxLineLength is read to
// its end and reported as too long, never split. The last line of the input
// counts even without a line end.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    bool readAny = false;
    bool tooLong = false;
    char c;
    while (in.get(c)) {
        readAny = true;
        if (c == '\n') break;
        if (line.size() < maxLineLength)
            line += c;
        else
            tooLong = true;
    }
    if (!readAny) return LineRead::ended;
    return tooLong ? LineRead::tooLong : LineRead::line;
}

}  // namespace

bool loadLibrary(std::vector<Object>& library) {
    std::cout << "INITIALISIERE...\n";
    std::cout << "Lade Objekte aus Verzeichnis [\"default\" wird ersetzt durchx \"bilder/\"]: ";
    std::string directory;
    if (!(std::cin >> directory)) {
        std::cerr << "Die Eingabe endete, bevor ein Verzeichnis genannt wurde.\n";
        return false;
    }
    if (directory == "default") directory = "bilder/";
    library = loadObjects(directory);
    std::cout << "FERTIG.\n";
    std::cin.get();  // normally the line end after the directory word
    return true;
}

bool readSentences(const std::vector<Object>& library, std::map<std::string, Object*>& names,
                   std::vector<Object*>& scene, std::deque<Object>& instances) {
    std::string line;
    while (true) {
        std::cout << "vuro> ";
        switch (readLine(std::cin, line)) {
        case LineRead::ended:
            std::cerr << "Die Eingabe endete vor der Zeile \";\". Es wird kein Bild geschrieben.\n";
            return false;
        case LineRead::tooLong:
            std::cerr << "Die Zeile ist l\xE4nger als 1023 Zeichen. Ignoriert.\n";
            continue;
        case LineRead::line:
            if (line == ";") return true;
            process(library, names, scene, line.c_str(), instances);
        }
    }
}

bool readScene(SceneInput& input) {
    return loadLibrary(input.library) &&
           readSentences(input.library, input.names, input.scene, input.instances);
}

PlacementResult searchLayout(const std::vector<Object*>& scene) {
    for (Object* instance : scene) resort(instance);
    PlacementResult placed = placeScene(scene, defaultPlacementBudget, std::cout);
    std::cout << "\n";
    if (placed.budgetExhausted) std::cerr << placementBudgetWarning;
    return placed;
}

int runGuarded(const std::function<int()>& dialogue) {
    try {
        const int status = dialogue();
        // A run whose console output was lost has not done its job.
        if (!std::cout.flush()) {
            std::cerr << "Die Ausgabe konnte nicht geschrieben werden.\n";
            return 1;
        }
        return status;
    } catch (const std::bad_alloc&) {
        std::cerr << "Programm abgebrochen: nicht gen\xFC" "gend Speicher.\n";
    } catch (const std::exception& error) {
        std::cerr << "Programm abgebrochen: " << error.what() << "\n";
    } catch (const std::string& message) {
        std::cerr << "Programm abgebrochen: " << message << "\n";
    } catch (...) {
        std::cerr << "Programm abgebrochen: unbekannter Fehler.\n";
    }
    return 1;
}
