// The BMP writer: exact bytes, file handling and failures.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <iterator>

#include "pixmap.h"
#include "pixmap_test_support.h"

namespace vuro {

namespace {

// Writes small pictures to temporary files and compares what lands on disk with bytes worked out
// by hand, then turns to what surrounds a write: truncation, permission bits, symbolic links,
// FIFOs, devices and failures. A failed write arrives as a thrown std::string, which one helper
// turns into the message and another into an error number, so a test can compare either with a
// plain EXPECT_EQ. Expected sizes follow one formula: 54 header bytes plus 4 per pixel. The tests
// share no files, since each makes its own directory; the /dev/full cases depend on that device
// being present.
const std::string kCouldNotWrite = "Could not write file!";

// Values are appended one at a time, so zero bytes stay in the string, where building it from a C
// string would stop at the first one. The cast lets values above 127, such as 0xFF, be listed
// without a narrowing error.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values) result.push_back(static_cast<char>(value));
    return result;
}

// A write that succeeds yields a text that differs from the expected message, so a missing failure
// shows up as a mismatch. Exceptions of other types pass through and fail the test.
std::string writeError(const Pixmap& picture, const std::string& path) {
    try {
        picture.write(path.c_str());
    } catch (const std::string& message) {
        return message;
    }
    return "(written)";
}

TEST(PixmapWrite, ExactBytes) {
    Pixmap threeByTwo = pictureFromRows({
        {0x112233, 0x445566, 0xAA778899},  // top row
        {0x010203, 0xFFFFFF, 0xFF0000},    // bottom row
    });
    // Six entries here mean 6 in the colours-used field at offset 46.
    threeByTwo.colors = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        Pixmap picture;
        std::string expected;
    };
    // For the 3 x 2 picture the pixel data takes 4 * 3 * 2 = 24 bytes (0x18, offset 34) and the
    // file 54 + 24 = 78 (0x4E, offset 2). Four-byte pixels keep rows at a multiple of four, so no
    // padding appears between them. Pixel 0xAA778899 comes out as 99 88 77 AA.
    const Case cases[] = {
        {"empty picture: 54 bytes", Pixmap(),
         bytes({'B',  'M', 0x36, 0, 0, 0, 0, 0, 0,    0,    0x36, 0, 0,    0,  // file header
                0x28, 0,   0,    0, 0, 0, 0, 0, 0,    0,    0,    0, 1,    0,
                0x20, 0,  // size, width, height, planes, bits
                0,    0,   0,    0, 0, 0, 0, 0, 0x88, 0x13, 0,    0, 0x88, 0x13,
                0,    0,                            // compression, data size, resolutions
                0,    0,   0,    0, 0, 0, 0, 0})},  // colours used, important
        {"0 x 0 filled picture counts its one colour", Pixmap(0, 0, 0xFFFFFF),
         bytes({'B', 'M', 0x36, 0,    0, 0, 0,    0,    0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0,
                0,   0,   0,    0,    0, 0, 0,    0,    1, 0, 0x20, 0, 0, 0, 0,    0, 0, 0,
                0,   0,   0x88, 0x13, 0, 0, 0x88, 0x13, 0, 0, 1,    0, 0, 0, 0,    0, 0, 0})},
        {"one red pixel: 58 bytes", Pixmap(1, 1, 0xFF0000),
         bytes({'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0,    0,    0x36, 0,    0,    0,    0x28,
                0,   0,   0,    1, 0, 0, 0, 1, 0,    0,    0,    1,    0,    0x20, 0,
                0,   0,   0,    0, 4, 0, 0, 0, 0x88, 0x13, 0,    0,    0x88, 0x13, 0,
                0,   1,   0,    0, 0, 0, 0, 0, 0,    0x00, 0x00, 0xFF, 0x00})},
        {"bottom row first, left to right, blue green red top byte", threeByTwo,
         bytes(
             {'B',  'M',  0x4E, 0,    0,    0,    0,    0,    0,    0,    0x36, 0,    0,    0,
              0x28, 0,    0,    0,    3,    0,    0,    0,    2,    0,    0,    0,    1,    0,
              0x20, 0,    0,    0,    0,    0,    0x18, 0,    0,    0,    0x88, 0x13, 0,    0,
              0x88, 0x13, 0,    0,    6,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02,
              0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00,  // bottom row
              0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0x00, 0x99, 0x88, 0x77, 0xAA})},  // top row
    };
    TempDir dir;
    // The cases share one path, so each after the first replaces an existing file. None is shorter
    // than the one before, so leftover bytes are left to the truncation test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.bmp");
        c.picture.write(path.c_str());
        EXPECT_EQ(readFile(path), c.expected);
    }
}

TEST(PixmapWrite, TheCanvasFileIs480054BytesWithItsSizesInTheHeader) {
    TempDir dir;
    const std::string path = dir.file("canvas.bmp");
    Pixmap(300, 400, 0xFFFFFF).write(path.c_str());
    const std::string written = readFile(path);
    // Stops the test on a wrong size, because the substr calls below would throw on a file that is
    // too short.
    ASSERT_EQ(written.size(), 54u + 4 * 400 * 300);
    EXPECT_EQ(written.substr(2, 4), bytes({0x36, 0x53, 0x07, 0}));   // 480054
    EXPECT_EQ(written.substr(34, 4), bytes({0x00, 0x53, 0x07, 0}));  // 480000
    EXPECT_EQ(written.substr(46, 4), bytes({1, 0, 0, 0}));
    EXPECT_EQ(written.substr(written.size() - 4), bytes({0xFF, 0xFF, 0xFF, 0}));
}

TEST(PixmapWrite, ALongerFileIsTruncated) {
    TempDir dir;
    const std::string path = dir.file("old.bmp");
    writeFile(path, std::string(1000, 'x'));
    Pixmap().write(path.c_str());
    EXPECT_EQ(readFile(path).size(), 54u);
}

TEST(PixmapWrite, CreatedReadableAndWritableByOwnerAndGroup) {
    TempDir dir;
    for (mode_t mask : {mode_t{0}, mode_t{022}}) {
        // A name per mask makes both files new ones; a replaced file would keep its old bits
        // instead.
        const std::string path = dir.file("mode" + std::to_string(mask) + ".bmp");
        // The mask belongs to the whole process, so it is put back straight after the write. With
        // 022 the expected mode is 0664 & ~022 = 0644.
        const mode_t saved = ::umask(mask);
        Pixmap().write(path.c_str());
        ::umask(saved);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0664 & ~mask) << "umask " << mask;
    }
}

TEST(PixmapWrite, PathsThatCannotBeOpened) {
    TempDir dir;
    const Pixmap picture(1, 1, 0);
    EXPECT_EQ(writeError(picture, dir.file("missing/out.bmp")), kCouldNotWrite);
    // The writer must not create missing parent directories.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_EQ(writeError(picture, ""), kCouldNotWrite);
    EXPECT_EQ(writeError(picture, dir.file("")), kCouldNotWrite);  // the directory itself
}

// The error number of a failed write, or 0 when it was written.
int writeFailure(const Pixmap& picture, const std::string& path) {
    int failure = 0;
    try {
        picture.write(path.c_str(), &failure);
    } catch (const std::string&) {
        // Had the writer thrown without storing a number, this would still be 0 and fail the
        // comparison with the expected error.
        return failure;
    }
    return 0;
}

TEST(PixmapWrite, TheCauseOfAFailureReachesTheCaller) {
    TempDir dir;
    const Pixmap picture(1, 1, 0);
    EXPECT_EQ(writeFailure(picture, dir.file("missing/out.bmp")), ENOENT);
    EXPECT_EQ(writeFailure(picture, ""), ENOENT);
    EXPECT_EQ(writeFailure(picture, dir.path()), EISDIR);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(writeFailure(picture, "/dev/full"), ENOSPC);
    }
    Pixmap huge;
    // 32768 * 32768 * 4 is 2^32, one more than a 32-bit field can hold.
    huge.width = huge.height = 32768;
    EXPECT_EQ(writeFailure(huge, dir.file("huge.bmp")), EFBIG);
    // No failed write may leave anything behind, not even under another name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A chain of links, each relative to its own directory, leads to the file
// that is replaced; the links stay links. A link to a missing file creates it.
TEST(PixmapWrite, FollowsSymbolicLinksToTheirTarget) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("a/b"));
    writeFile(dir.file("target.bmp"), "old");
    fs::create_symlink("../../target.bmp", dir.file("a/b/middle.bmp"));
    fs::create_symlink("a/b/middle.bmp", dir.file("first.bmp"));
    fs::create_symlink("new.bmp", dir.file("a/dangling.bmp"));

    Pixmap(1, 1, 0).write(dir.file("first.bmp").c_str());
    Pixmap(2, 2, 0).write(dir.file("a/dangling.bmp").c_str());

    // Reads the target by its own name: had the link been replaced instead, this would still hold
    // the 3 bytes of "old".
    EXPECT_EQ(readFile(dir.file("target.bmp")).size(), 58u);
    EXPECT_TRUE(fs::is_symlink(dir.file("first.bmp")));
    EXPECT_TRUE(fs::is_symlink(dir.file("a/b/middle.bmp")));
    EXPECT_EQ(readFile(dir.file("a/new.bmp")).size(), 70u);
    EXPECT_TRUE(fs::is_symlink(dir.file("a/dangling.bmp")));
}

TEST(PixmapWrite, AReplacedFileKeepsItsPermissionBits) {
    TempDir dir;
    const std::string path = dir.file("out.bmp");
    writeFile(path, std::string(1000, 'x'));
    ::chmod(path.c_str(), 0604);
    Pixmap(1, 1, 0).write(path.c_str());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The wider mask also covers the set-user-ID, set-group-ID and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(readFile(path).size(), 58u);
    // Exactly one entry means no helper file remains beside the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A FIFO cannot be replaced; the picture goes into it.
TEST(PixmapWrite, AFifoIsWrittenInPlace) {
    TempDir dir;
    const std::string path = dir.file("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // With this end open for reading, the writer's open need not wait for a reader, and the 58
    // bytes wait in the pipe's buffer until the same thread reads them. O_NONBLOCK makes the read
    // fail rather than hang if nothing was written.
    const int reader = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // keeps the FIFO open
    ASSERT_GE(reader, 0);
    Pixmap(1, 1, 0x010203).write(path.c_str());
    char received[100];
    EXPECT_EQ(::read(reader, received, sizeof received), 58);
    EXPECT_EQ(std::string(received + 54, 4), bytes({3, 2, 1, 0}));
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(PixmapWrite, AFullDeviceIsReportedAndLeftInPlace) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing here";
    EXPECT_EQ(writeError(Pixmap(10, 10, 0), "/dev/full"), kCouldNotWrite);
    // Even the header alone does not fit.
    EXPECT_EQ(writeError(Pixmap(), "/dev/full"), kCouldNotWrite);
    // Removing the output after a failure is meant for regular files; a device has to survive.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A file size limit makes the writes fail after part of the picture is out;
// the cut-off file is removed rather than left behind as if it were a result.
TEST(PixmapWrite, APartlyWrittenFileIsRemoved) {
    TempDir dir;
    const std::string path = dir.file("partial.bmp");
    const Pixmap picture(100, 100, 0x123456);  // 40054 bytes
    // Runs in the child process of EXPECT_EXIT, so the ignored signal and the lowered limit do not
    // reach other tests. SIGXFSZ would by default kill the process; ignored, it lets the write
    // past 1000 bytes fail with EFBIG.
    auto writeWithLimit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Leaves without running destructors, so the child does not destroy its copy of `dir`. The
        // status carries the result to the parent.
        _exit(writeFailure(picture, path) == EFBIG ? 0 : 1);
    };
    EXPECT_EXIT(writeWithLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The 32-bit size fields cannot hold more than about a billion pixels; such
// a picture is refused before any file is created.
TEST(PixmapWrite, TooLargeForTheSizeFields) {
    TempDir dir;
    const std::string path = dir.file("huge.bmp");
    Pixmap huge;
    // Multiplied in 32 bits, the data size would wrap to 0 and look like an empty picture.
    huge.width = 32768;
    huge.height = 32768;  // 4 GiB of pixel data; the columns are never looked at
    EXPECT_EQ(writeError(huge, path), kCouldNotWrite);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

}  // namespace vuro
