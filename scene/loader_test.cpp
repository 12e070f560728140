/*
 * Runs loadObjects on real directories and compares its objects and its exact output on both
 * streams. Most tests build a temporary directory, capture std::cout and std::cerr, call the
 * loader and compare; the last one loads the shipped pictures instead. Expected texts follow the
 * listing order that the platform reports, since that order cannot be fixed in advance. Some tests
 * depend on process state: the working directory must be set before the call, and the permission
 * test gives up root in a child process.
 */
#include "loader.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "scene_test_support.h"
#include "test_files.h"

namespace vuro {

namespace {

namespace fs = std::filesystem;

// The header values are width 2, height 1, two colours and one character per pixel; the single row
// is one transparent and one red pixel.
const std::string twoByOne =
    "/* XPM */\nstatic char *bild[] = {\n\"2 1 2 1\",\n\"  c None\",\n\". c #FF0000\",\n\" "
    ".\"\n};\n";
// Quoted strings without the C declaration around them: 3 wide, 2 high, one colour. The differing
// size tells it apart from twoByOne after loading.
const std::string threeByTwo = "\"3 2 1 1\" \"x c #00FF00\" \"xxx\" \"xxx\"";
const std::string notXpm = "kein Bild\n";
// Compared character for character with the text thrown by the picture reader, so the spelling
// must stay as it is there.
const std::string notCompliant =
    "The specified file is not XPM-compilant. Error in pixmap#Pixmap::Pixmap(string);";
// The literal is split after \xFC because a hex escape takes in all following hex digits, and the
// b of the next word is one. It begins with the quote that closes the object name.
const std::string noRegularFile =
    "\" ist keine regul\xE4re Datei und wird \xFC"
    "bersprungen.\n";

// The entry names in the order in which the platform lists them.
std::vector<std::string> listing(const std::string& directory) {
    // readdir promises no particular order, so the test asks for it. This relies on two listings
    // of an unchanged directory agreeing.
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    while (const dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

std::vector<std::string> namesOf(const std::vector<Object>& objects) {
    std::vector<std::string> names;
    for (const Object& object : objects) names.push_back(object.name);
    return names;
}

// What the loader should print and return for each kind of entry.
struct Expected {
    std::string out;
    std::string err;
    std::string object;  // name of the loaded object, empty when none
};

TEST(LoadObjects, ReportsEveryEntryInReverseListingOrder) {
    TempDir dir;
    const std::string d = dir.path() + "/";
    writeFile(d + "haus.xpm", twoByOne);
    writeFile(d + "baum.xpm", threeByTwo);
    writeFile(d + "kaputt.xpm", notXpm);
    writeFile(d + "liesmich.txt", twoByOne);
    // The bare suffix has no name in front of it. Like the upper-case ending and the trailing
    // tilde below, it fails the name test and is passed over without a message.
    writeFile(d + ".xpm", twoByOne);
    writeFile(d + "A.XPM", twoByOne);
    writeFile(d + "a.xpm~", twoByOne);
    writeFile(d + "a.xpm", twoByOne);
    writeFile(d + "tisch.klein.xpm", threeByTwo);
    fs::create_directory(d + "ordner.xpm");
    // Opening a FIFO for reading would block until a writer appears, so a loader that skipped the
    // kind check would hang here.
    ASSERT_EQ(mkfifo((d + "rohr.xpm").c_str(), 0600), 0);
    fs::create_symlink(d + "haus.xpm", d + "verweis.xpm");
    // A dangling link: its name qualifies, but stat fails, so it is skipped silently. The link to
    // haus.xpm above is followed and loads under its own name.
    fs::create_symlink(d + "fehlt", d + "weg.xpm");

    // Entries that leave no trace, such as weg.xpm or liesmich.txt, are absent here and skipped
    // when the expectation is built.
    const std::map<std::string, Expected> expected = {
        {"haus.xpm", {"\tObjekt \"haus\" geladen.\n", "", "haus"}},
        {"baum.xpm", {"\tObjekt \"baum\" geladen.\n", "", "baum"}},
        {"a.xpm", {"\tObjekt \"a\" geladen.\n", "", "a"}},
        {"tisch.klein.xpm", {"\tObjekt \"tisch.klein\" geladen.\n", "", "tisch.klein"}},
        {"verweis.xpm", {"\tObjekt \"verweis\" geladen.\n", "", "verweis"}},
        {"kaputt.xpm",
         {"", "\tFehler beim Laden von Objekt \"kaputt\":\n\t#->" + notCompliant + "\n", ""}},
        {"ordner.xpm", {"", "\tObjekt \"ordner" + noRegularFile, ""}},
        {"rohr.xpm", {"", "\tObjekt \"rohr" + noRegularFile, ""}},
    };
    const std::vector<std::string> listed = listing(d);
    // Thirteen created entries plus "." and "..".
    ASSERT_EQ(listed.size(), 15u);
    std::string out = "Lade Objekte...\n\t15 Dateien gefunden.\n", err;
    std::vector<std::string> objects;
    // Walked backwards because the loader puts each name it reads at the front of its list.
    for (auto name = listed.rbegin(); name != listed.rend(); ++name) {
        const auto found = expected.find(*name);
        if (found == expected.end()) continue;
        out += found->second.out;
        err += found->second.err;
        if (!found->second.object.empty()) objects.push_back(found->second.object);
    }
    out += "5 Objekte geladen.\n";

    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    const std::vector<Object> library = loadObjects(dir.path());
    EXPECT_EQ(capturedOut.text(), out);
    EXPECT_EQ(capturedErr.text(), err);
    EXPECT_EQ(namesOf(library), objects);
    for (const Object& object : library) {
        EXPECT_TRUE(object.relationMap.empty());
        const bool wide = object.name == "baum" || object.name == "tisch.klein";
        EXPECT_EQ(object.image.width, wide ? 3 : 2) << object.name;
        EXPECT_EQ(object.image.height, wide ? 2 : 1) << object.name;
    }
}

TEST(LoadObjects, EmptyDirectoryCountsDotAndDotDot) {
    TempDir dir;
    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    EXPECT_TRUE(loadObjects(dir.path()).empty());
    EXPECT_EQ(capturedOut.text(), "Lade Objekte...\n\t2 Dateien gefunden.\n0 Objekte geladen.\n");
    EXPECT_EQ(capturedErr.text(), "");
}

TEST(LoadObjects, RelativeDirectoryWithOrWithoutSlash) {
    TempDir dir;
    fs::create_directory(dir.path() + "/bilder");
    writeFile(dir.path() + "/bilder/haus.xpm", twoByOne);
    const WorkingDirectory inDir(dir.path());
    // The loader appends a slash just where one is missing, so the first two spellings lead to the
    // same path.
    for (const char* argument : {"bilder", "bilder/", "./bilder"}) {
        CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
        EXPECT_EQ(namesOf(loadObjects(argument)), std::vector<std::string>{"haus"}) << argument;
    }
    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    loadObjects("fehlt");
    EXPECT_EQ(capturedOut.text(), "Lade Objekte...\n0 Objekte geladen.\n");
    // The message shows the completed path, built from getcwd. getcwd resolves symbolic links, so
    // the comparison needs a temporary path without any.
    EXPECT_EQ(capturedErr.text(), "\tVerzeichnis \"" + dir.path() +
                                      "/fehlt/\" kann nicht gelesen werden (existiert nicht).\n");
}

TEST(LoadObjects, DirectoryThatCannotBeListed) {
    TempDir dir;
    writeFile(dir.path() + "/datei", "");
    // The last path is built with an explicit length of 2, since a plain C string would end at the
    // zero byte and leave the existing directory. The byte also appears in the expected message.
    const std::pair<std::string, std::string> cases[] = {
        {dir.path() + "/fehlt", "existiert nicht"},
        {dir.path() + "/datei", "ist kein Verzeichnis"},
        // the path up to the zero byte exists, but is not what was asked for
        {dir.path() + std::string("\0x", 2), "enth\xE4lt ein Nullbyte"},
    };
    for (const auto& [path, reason] : cases) {
        CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
        EXPECT_TRUE(loadObjects(path).empty());
        EXPECT_EQ(capturedOut.text(), "Lade Objekte...\n0 Objekte geladen.\n");
        EXPECT_EQ(capturedErr.text(),
                  "\tVerzeichnis \"" + path + "/\" kann nicht gelesen werden (" + reason + ").\n");
    }
}

// The loader must return before it looks at the last character, which an empty string does not
// have.
TEST(LoadObjects, EmptyArgumentLoadsNothing) {
    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    EXPECT_TRUE(loadObjects("").empty());
    EXPECT_EQ(capturedOut.text(), "Lade Objekte...\n0 Objekte geladen.\n");
    EXPECT_EQ(capturedErr.text(), "\tKein Verzeichnis angegeben.\n");
}

TEST(LoadObjects, UnreadablePictureIsSkippedSilently) {
    TempDir dir;
    writeFile(dir.path() + "/geheim.xpm", twoByOne);
    fs::permissions(dir.path() + "/geheim.xpm", fs::perms::none);
    // The child may run as a different user, who needs read permission to list the directory and
    // execute permission to reach the file. The picture itself stays closed to that user.
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Root reads every file, so the load runs in a child that gives up root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        // The group has to be given up first: once the user is no longer root, setgid would be
        // refused. Status 2 separates this failure from a wrong result, which gives 1.
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
        CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
        const bool empty = loadObjects(dir.path()).empty();
        const bool silent =
            capturedOut.text() == "Lade Objekte...\n\t3 Dateien gefunden.\n0 Objekte geladen.\n" &&
            capturedErr.text().empty();
        // Failed expectations in the child would not reach the parent, so the exit status carries
        // the result. _exit skips destructors and exit handlers, which belong to the parent's run.
        _exit(empty && silent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LoadObjects, DeletedWorkingDirectoryKeepsThePathRelative) {
    TempDir dir;
    fs::create_directory(dir.path() + "/weg");
    const WorkingDirectory inWeg(dir.path() + "/weg");
    // With the directory gone, getcwd fails and the loader keeps "bilder/" as it is, so the
    // message below shows no absolute prefix.
    fs::remove(dir.path() + "/weg");
    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    EXPECT_TRUE(loadObjects("bilder").empty());
    EXPECT_EQ(capturedErr.text(),
              "\tVerzeichnis \"bilder/\" kann nicht gelesen werden (existiert nicht).\n");
}

TEST(LoadObjects, WorkingDirectoryLongerThanTheBufferStillLoads) {
    TempDir dir;
    const WorkingDirectory inDir(dir.path());
    const std::string level(200, 'v');
    int depth = 0;
    // Each level adds 201 characters, and the loop ends above 4200, beyond the loader's 4095-byte
    // buffer. Starting from a path of 20 characters, 21 levels give 4241. Creating and entering
    // one level at a time keeps each path passed to the platform short.
    for (std::size_t length = dir.path().size(); length <= 4200;
         length += level.size() + 1, ++depth) {
        fs::create_directory(level);
        fs::current_path(level);
    }
    fs::create_directory("bilder");
    writeFile("bilder/haus.xpm", twoByOne);
    std::vector<Object> library;
    {
        CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
        library = loadObjects("bilder");
        EXPECT_EQ(capturedErr.text(), "");
    }
    // The path is too long for one call: take it apart level by level.
    fs::remove_all("bilder");
    // Works from the innermost level outwards: remove deletes a directory only when it is empty,
    // which is why bilder had to go first.
    for (; depth > 0; --depth) {
        fs::current_path("..");
        fs::remove(level);
    }
    EXPECT_EQ(namesOf(library), std::vector<std::string>{"haus"});
}

TEST(LoadObjects, ShippedPictureLibrary) {
    CapturedStream capturedOut(std::cout), capturedErr(std::cerr);
    const std::vector<Object> library = loadObjects(BILDER_DIR);
    EXPECT_EQ(capturedErr.text(), "");
    const std::vector<std::string> names = namesOf(library);
    const std::set<std::string> loaded(names.begin(), names.end());
    // The required minimum; further pictures in the library are allowed.
    for (const char* name :
         {"haus", "baum", "turm", "auto", "sonne", "wolke", "hund", "katze", "mann", "frau"})
        EXPECT_TRUE(loaded.count(name)) << name;
    for (const Object& object : library) {
        // Neither side may exceed 48 and the longer one must reach 40: 48 by 10 passes, 39 by 39
        // does not.
        EXPECT_LE(object.image.width, 48) << object.name;
        EXPECT_LE(object.image.height, 48) << object.name;
        EXPECT_GE(std::max(object.image.width, object.image.height), 40) << object.name;
        EXPECT_GE(object.image.colors.size(), 3u) << object.name;
        EXPECT_TRUE(std::find(object.image.colors.begin(), object.image.colors.end(), 0xFFFFFFu) !=
                    object.image.colors.end())
            << object.name << " has no transparent background";
    }
}

}  // namespace

}  // namespace vuro
