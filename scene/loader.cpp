#include "loader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <memory>

namespace vuro {

namespace {

constexpr std::size_t workingDirectoryBufferSize = 4095;
const std::string pictureSuffix = ".xpm";

bool isPictureName(const std::string& name) {
    return name.size() > pictureSuffix.size() &&
           name.compare(name.size() - pictureSuffix.size(), pictureSuffix.size(), pictureSuffix) ==
               0;
}

// The absolute form of a relative directory. When the working directory
// cannot be reported (deleted, or longer than the buffer), the relative path
// is kept: the platform still resolves it against the working directory.
std::string absoluteDirectory(const std::string& directory) {
    if (directory.front() == '/') return directory;
    std::array<char, workingDirectoryBufferSize> buffer;
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return directory;
    return std::string(buffer.data()) + "/" + directory;
}

std::string listingFailureReason(int error) {
    switch (error) {
        case ENOENT:
            return "existiert nicht";
        case ENOTDIR:
            return "ist kein Verzeichnis";
        case EACCES:
            return "keine Leserechte";
        case ELOOP:
            return "symbolische Verkn\xFCpfungen f\xFChren im Kreis oder sind zu viele";
        case ENAMETOOLONG:
            return "Name zu lang";
        default:
            return std::strerror(error);
    }
}

// The names of all entries, "." and ".." included, the entry listed last first.
// False when the directory cannot be listed.
bool listNewestFirst(const std::string& directory, std::list<std::string>& names) {
    // A path with a zero byte cannot reach the platform whole: refuse it
    // rather than list a shorter path.
    const bool wholePath = directory.find('\0') == std::string::npos;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(
        wholePath ? opendir(directory.c_str()) : nullptr, closedir);
    if (listing == nullptr) {
        std::cerr << "\tVerzeichnis \"" << directory << "\" kann nicht gelesen werden ("
                  << (wholePath ? listingFailureReason(errno) : "enth\xE4lt ein Nullbyte")
                  << ").\n";
        return false;
    }
    while (const dirent* entry = readdir(listing.get())) names.push_front(entry->d_name);
    return true;
}

enum class EntryKind { regularFile, other, unreachable };

// Opening a FIFO for reading would wait for a writer, and a directory or a
// device is no picture: only regular files (also behind a symbolic link) are read.
EntryKind kindOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return EntryKind::unreachable;
    return S_ISREG(status.st_mode) ? EntryKind::regularFile : EntryKind::other;
}

}  // namespace

std::vector<Object> loadObjects(std::string directory) {
    std::cout << "Lade Objekte...\n";
    std::vector<Object> result;
    if (directory.empty()) {
        std::cerr << "\tKein Verzeichnis angegeben.\n";
        std::cout << "0 Objekte geladen.\n";
        return result;
    }
    if (directory.back() != '/') directory += '/';
    directory = absoluteDirectory(directory);

    std::list<std::string> names;
    if (!listNewestFirst(directory, names)) {
        std::cout << "0 Objekte geladen.\n";
        return result;
    }
    std::cout << '\t' << names.size() << " Dateien gefunden.\n";

    for (const std::string& fileName : names) {
        if (!isPictureName(fileName)) continue;
        const std::string path = directory + fileName;
        const std::string objectName = fileName.substr(0, fileName.size() - pictureSuffix.size());
        // An entry that vanished since the listing is skipped silently, like a
        // file that cannot be opened.
        const EntryKind kind = kindOf(path);
        if (kind == EntryKind::unreachable) continue;
        if (kind == EntryKind::other) {
            std::cerr << "\tObjekt \"" << objectName
                      << "\" ist keine regul\xE4re Datei und wird \xFC"
                         "bersprungen.\n";
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open()) continue;
        try {
            result.emplace_back(objectName, Pixmap(file));
        } catch (const std::string& message) {
            std::cerr << "\tFehler beim Laden von Objekt \"" << objectName << "\":\n\t#->"
                      << message << "\n";
            continue;
        }
        std::cout << "\tObjekt \"" << objectName << "\" geladen.\n";
    }
    std::cout << result.size() << " Objekte geladen.\n";
    return result;
}

}  // namespace vuro
