#include "dialogue.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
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

namespace {

// The line on a terminal that shows how a long search goes. Nothing is shown
// for the first half second, so quick searches leave no trace.
class ProgressLine {
public:
    void operator()(const placement::Progress& progress) {
        using namespace std::chrono;
        if (progress.finished) {
            if (shown_) std::cerr << "\r" << std::string(width_, ' ') << "\r" << std::flush;
            return;
        }
        if (steady_clock::now() - start_ < milliseconds(500)) return;
        std::string text = "Suche l\xE4uft: Durchgang mit " + std::to_string(progress.allowance) +
                           " erlaubten Verletzungen, mindestens " + std::to_string(progress.provenCost) +
                           " unvermeidbar, beste Anordnung bisher " + std::to_string(progress.bestCost);
        const std::size_t shownWidth = text.size();
        if (text.size() < width_) text.append(width_ - text.size(), ' ');
        width_ = std::max(width_, shownWidth);
        std::cerr << "\r" << text << std::flush;
        shown_ = true;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::size_t width_ = 0;
    bool shown_ = false;
};

}  // namespace

PlacementResult searchLayout(const std::vector<Object*>& scene, std::int64_t budget) {
    for (Object* instance : scene) resort(instance);
    placement::ProgressReport report;
    if (isatty(STDERR_FILENO)) report = ProgressLine();
    PlacementResult placed = placeScene(scene, budget, std::cout, report);
    std::cout << "\n";
    if (placed.budgetExhausted) std::cerr << placementBudgetWarning(placed);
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
