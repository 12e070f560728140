#include "dialogue.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <new>

#include "interpreter.h"
#include "loader.h"

namespace vuro {

namespace {

enum class LineRead { line, tooLong, ended };

// One line without its line end. A line longer than maxLineLength is
// reported as too long as soon as that is known, with the rest of it still
// to be read, never split. The last line of the input counts even without a
// line end.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    bool readAny = false;
    char c;
    while (in.get(c)) {
        readAny = true;
        if (c == '\n') break;
        if (line.size() == maxLineLength) return LineRead::tooLong;
        line += c;
    }
    return readAny ? LineRead::line : LineRead::ended;
}

// A line is skipped to its end, but no further than this: input without
// line ends (/dev/zero, say) would keep the program reading for ever.
constexpr std::size_t longestSkip = 1 << 20;

const std::string endlessLine = "Die Zeile hat nach " + std::to_string(longestSkip) +
                                " Zeichen noch kein Ende. Es wird kein Bild geschrieben.\n";

// Skips the rest of a line, its line end included. False when no line end
// came within longestSkip characters; the end of the input counts as one.
bool skipRestOfLine(std::istream& in) {
    char c;
    for (std::size_t skipped = 0; skipped < longestSkip; ++skipped)
        if (!in.get(c) || c == '\n') return true;
    return false;
}

// A path on Linux has at most 4095 bytes; a longer answer is refused as
// soon as it is that long, so input without white space (/dev/zero, say)
// cannot grow one answer until memory runs out.
constexpr std::size_t longestWord = 4096;

enum class WordRead { word, tooLong, ended };

WordRead readWord(std::istream& in, std::string& word) {
    if (!(in >> std::setw(longestWord + 1) >> word)) return WordRead::ended;
    return word.size() > longestWord ? WordRead::tooLong : WordRead::word;
}

// A message about input that ended while a prompt waits for its answer
// starts on a line of its own when prompt and message share a terminal; the
// line end goes to standard error, so standard output stays as it is.
void endPromptLine() {
    if (isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::cerr << '\n';
}

// Why writing to `path` failed with the error number `error`, as a German
// sentence.
std::string writeFailureCause(const std::string& path, int error) {
    if (path.find('\0') != std::string::npos) return "Der Name enth\xE4lt ein Nullbyte.";
    switch (error) {
        case ENOENT:
            return "Das Verzeichnis existiert nicht.";
        case ENOTDIR:
            return "Ein Teil des Pfades ist kein Verzeichnis.";
        case EISDIR:
            return "Das ist ein Verzeichnis, keine Datei.";
        case EACCES:
        case EPERM:
            return "Keine Schreibrechte.";
        case EROFS:
            return "Das Dateisystem ist schreibgesch\xFCtzt.";
        case ENOSPC:
        case EDQUOT:
            return "Der Datentr\xE4ger ist voll.";
        case EFBIG:
            return "Die Datei w\xE4re zu gro\xDF.";
        case ELOOP:
            return "Die symbolischen Verkn\xFCpfungen f\xFChren im Kreis oder sind zu viele.";
        case ENAMETOOLONG:
            return "Der Name ist zu lang.";
        case EBADF:  // /dev/stdin, or a closed /dev/stdout
            return "Die Datei ist nicht zum Schreiben ge\xF6"
                   "ffnet.";
        default:
            return std::string(std::strerror(error)) + ".";
    }
}

}  // namespace

bool loadLibrary(std::vector<Object>& library) {
    std::cout << "INITIALISIERE...\n";
    std::cout << "Lade Objekte aus Verzeichnis [\"default\" wird ersetzt durchx \"bilder/\"]: ";
    std::string directory;
    switch (readWord(std::cin, directory)) {
        case WordRead::ended:
            endPromptLine();
            std::cerr << "Die Eingabe endete, bevor ein Verzeichnis genannt wurde.\n";
            return false;
        case WordRead::tooLong:
            std::cerr << "Der Verzeichnisname ist l\xE4nger als " << longestWord << " Zeichen.\n";
            return false;
        case WordRead::word:
            break;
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
                endPromptLine();
                std::cerr
                    << "Die Eingabe endete vor der Zeile \";\". Es wird kein Bild geschrieben.\n";
                return false;
            case LineRead::tooLong:
                std::cerr << "Die Zeile ist l\xE4nger als 1023 Zeichen. Ignoriert.\n";
                if (skipRestOfLine(std::cin)) continue;
                std::cerr << endlessLine;
                return false;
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

// The columns of the terminal on standard error less one, so that the line
// never reaches the last column, where a terminal may wrap it and "\r" then
// returns to the second row only; 0 when the terminal does not say.
std::size_t usableColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 0;
    return size.ws_col - 1u;
}

// The line on a terminal that shows how a long search goes. Nothing is shown
// for the first half second, so quick searches leave no trace. The line is
// cut to the terminal's width, so that it stays one line to overwrite.
class ProgressLine {
  public:
    void operator()(const placement::Progress& progress) {
        using namespace std::chrono;
        const std::size_t columns = usableColumns();
        const auto fit = [columns](std::size_t width) {
            return columns == 0 ? width : std::min(width, columns);
        };
        if (progress.finished) {
            if (shown_) std::cerr << "\r" << std::string(fit(width_), ' ') << "\r" << std::flush;
            return;
        }
        if (steady_clock::now() - start_ < milliseconds(500)) return;
        std::string text =
            progress.fallback
                ? "Suche l\xE4uft: Arbeitslimit fast erreicht, suche eine g\xFCnstige Anordnung"
                : "Suche l\xE4uft: Durchgang mit " + std::to_string(progress.allowance) +
                      " erlaubten Verletzungen";
        text += ", mindestens " + std::to_string(progress.provenCost) +
                " unvermeidbar, beste Anordnung bisher " + std::to_string(progress.bestCost);
        text.resize(fit(text.size()));
        const std::size_t shownWidth = text.size();
        if (text.size() < fit(width_)) text.append(fit(width_) - text.size(), ' ');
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

void completeRelations(const std::vector<Object*>& scene) {
    for (Object* instance : scene) resort(instance);
}

PlacementResult searchLayout(const std::vector<Object*>& scene, std::int64_t budget) {
    placement::ProgressReport report;
    if (isatty(STDERR_FILENO)) report = ProgressLine();
    PlacementResult placed = placeScene(scene, budget, std::cout, report);
    std::cout << "\n";
    if (placed.budgetExhausted) std::cerr << placementBudgetWarning(placed);
    return placed;
}

Pixmap drawLayout(const Complex& layout) {
    Composition drawn = compose(layout);
    for (const ClippedObject& clipped : drawn.clipped) {
        std::cerr << "Hinweis: Das Objekt " << clipped.object->name << " in Zelle ("
                  << clipped.cell.x << ", " << clipped.cell.y << ", " << clipped.cell.z << ") ist ";
        if (clipped.partlyVisible)
            std::cerr << "am Bildrand abgeschnitten.\n";
        else
            std::cerr << "nicht sichtbar, es liegt ganz au\xDF"
                         "erhalb des Bildes.\n";
    }
    return std::move(drawn.canvas);
}

int writeToAskedPath(const Pixmap& canvas) {
    while (true) {
        std::cout << "Schreiben nach: ";
        std::string path;
        switch (readWord(std::cin, path)) {
            case WordRead::ended:
                endPromptLine();
                std::cerr << "Die Eingabe endete, bevor ein Dateiname genannt wurde. Es wird kein "
                             "Bild geschrieben.\n";
                return 1;
            case WordRead::tooLong:
                std::cerr << "Der Dateiname ist l\xE4nger als " << longestWord << " Zeichen.\n";
                break;
            case WordRead::word: {
                int error = 0;
                try {
                    writePicture(canvas, path, &error);
                    std::cout << "Geschrieben!\n";
                    return 0;
                } catch (const std::string& message) {
                    std::cerr << message << "\n"
                              << "Die Datei \"" << path << "\" kann nicht geschrieben werden: "
                              << writeFailureCause(path, error) << "\n";
                }
            }
        }
        // The next answer is typed after the message, on a line of its own.
        if (!skipRestOfLine(std::cin)) {
            std::cerr << endlessLine;
            return 1;
        }
    }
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
        std::cerr << "Programm abgebrochen: nicht gen\xFC"
                     "gend Speicher.\n";
    } catch (const std::exception& error) {
        std::cerr << "Programm abgebrochen: " << error.what() << "\n";
    } catch (const std::string& message) {
        std::cerr << "Programm abgebrochen: " << message << "\n";
    } catch (...) {
        std::cerr << "Programm abgebrochen: unbekannter Fehler.\n";
    }
    return 1;
}

}  // namespace vuro
