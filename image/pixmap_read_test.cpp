// The XPM reader: accepted input, every message, the faults that a claimed
// size could cause, and agreement with a plain character-by-character reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "pixmap.h"
#include "pixmap_test_support.h"

namespace vuro {

namespace {

// Tests compare whole messages with this text, so its spelling has to be exactly what the reader
// throws. It covers unreadable numbers, negative sizes and input that ends too early alike.
const std::string kNotCompliant =
    "The specified file is not XPM-compilant. Error in pixmap#Pixmap::Pixmap(string);";
const std::string kTooFewColors = "Too few colors! Error in pixmap#Pixmap::Pixmap(string);";
const std::string kTooFewChars = "Too few chars per pixel! Error in pixmap#Pixmap::Pixmap(string);";
const std::string kUndefined =
    "Pixmap definition contains undefined colors. Error in pixmap#Pixmap::Pixmap(string);";
// Builds the message for a colour string whose key letter is not c. `found` is the character met
// instead, so "a s background" gives cRep("s").
std::string cRep(const std::string& found) {
    return "\"cRep " + found +
           " ...\" in the Color-Part is not implemented. Error in pixmap#Pixmap::Pixmap(string);";
}

// TESTDATA_DIR is a macro that the build has to define as the directory of the test pictures.
std::string fixture(const std::string& name) {
    return readFile(std::string(TESTDATA_DIR) + "/" + name);
}

TEST(PixmapRead, FShapeFixture) {
    const Pixmap picture = readXpm(fixture("f_shape.xpm"));
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 7);
    // Asserted rather than expected, so that a raster with the wrong number of columns ends the
    // test before its pixels are compared.
    ASSERT_EQ(picture.data.size(), 5u);
    EXPECT_EQ(rowsOf(picture), kFShapeRows);
    EXPECT_EQ(picture.colors, (std::vector<color>{kRed, kBlue}));
}

// A stream over a string that cannot seek, as a pipe cannot.
class OneWayBuffer : public std::streambuf {
  public:
    // The get area points into text_ itself, so the pointers are set only after the move, and an
    // object must not be copied or moved afterwards. Nothing here overrides the seek functions,
    // and the std::streambuf defaults report failure; that is what makes the stream behave like a
    // pipe. The default underflow() reports the end once the area is used up.
    explicit OneWayBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  private:
    std::string text_;
};

TEST(PixmapRead, FilesStringsAndStreamsThatCannotSeekReadAlike) {
    const std::string path = std::string(TESTDATA_DIR) + "/f_shape.xpm";
    std::ifstream file(path, std::ios::binary);
    const Pixmap fromFile(file);
    EXPECT_EQ(rowsOf(fromFile), kFShapeRows);
    // The stream must stand directly behind the closing quote of the last pixel string. A reader
    // that fetches ahead in blocks has to leave the stream there all the same.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "\n};\n");

    OneWayBuffer buffer(fixture("f_shape.xpm"));
    std::istream oneWay(&buffer);
    const Pixmap fromOneWay(oneWay);
    EXPECT_EQ(rowsOf(fromOneWay), kFShapeRows);
    EXPECT_EQ(fromOneWay.colors, (std::vector<color>{kRed, kBlue}));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oneWay), {}), "\n};\n");

    // A stream that cannot seek gives no way to compare the claimed size with the bytes left, so
    // this input has to fail by running out of text.
    OneWayBuffer huge(fixture("huge_truncated.xpm"));
    std::istream hugeStream(&huge);
    try {
        Pixmap picture(hugeStream);
        ADD_FAILURE() << "accepted";
    } catch (const std::string& message) {
        EXPECT_EQ(message, kNotCompliant);
    }
}

// One input and the picture expected from it. The height is taken from rows.size() and the width
// from rows[0].size(), so `rows` needs at least one entry; a picture of width 0 is given as empty
// rows.
struct Accepted {
    const char* name;
    std::string text;
    std::vector<std::vector<color>> rows;  // top row first
    std::vector<color> colors;
};

TEST(PixmapRead, AcceptedPictures) {
    // Two of these need tracing. For "bac" over "aba" the columns read B A, A B and C A, so the
    // colours are first met in the order B, A, C. For "a" with width 2, the second key is the
    // closing quote, which is defined as blue; the search for another closing quote then reaches
    // the end of the input, and the row still counts.
    const Accepted cases[] = {
        {"#ff0000 and #FF0000 are one colour; #F00 is not widened",
         R"("3 1 3 1", "a c #ff0000", "b c #FF0000", "d c #F00", "abd")",
         {{0xFF0000, 0xFF0000, 0x000F00}},
         {0xFF0000, 0x000F00}},
        {"names and None give white",
         R"("2 1 2 1", "a c red", "b c None", "ab")",
         {{0xFFFFFF, 0xFFFFFF}},
         {0xFFFFFF}},
        {"further keys after the colour are ignored",
         R"("1 1 1 1", "a c #000000 m black s edge", "a")",
         {{0x000000}},
         {0x000000}},
        {"a later definition of a key replaces the earlier one",
         R"("1 1 2 1", "a c #111111", "a c #222222", "a")",
         {{0x222222}},
         {0x222222}},
        {"the colour list follows the columns, top down; unused colours stay out",
         R"("3 2 4 1", "a c #00000A", "b c #00000B", "c c #00000C", "u c #0000FF",
            "bac",
            "aba")",
         {{0xB, 0xA, 0xC}, {0xA, 0xB, 0xA}},
         {0xB, 0xA, 0xC}},
        {"width 0: no columns, no colours",
         R"("0 2 1 1", "a c #000000", "ignored", "")",
         {{}, {}},
         {}},
        {"keys of two characters with blanks, tabs and quotes taken as they stand",
         "\"2 2 3 2\", \"  c #000001\", \"\t\" c #000002\", \"a\" c #000003\",\n"
         "\"  \t\"\", \"a\"  \"",
         {{1, 2}, {3, 1}},
         {1, 3, 2}},
        {"a pixel string one key short takes its closing quote as a key",
         R"("2 1 2 1", "a c #FF0000", "" c #0000FF", "a")",
         {{0xFF0000, 0x0000FF}},
         {0xFF0000, 0x0000FF}},
        {"hotspot and XPMEXT after the four numbers; text after the keys of a row",
         R"("1 1 1 1 0 0 XPMEXT", "a c #010203", "a and more")",
         {{0x010203}},
         {0x010203}},
        {"blanks, line feeds and tabs around the key letter",
         "\"1 1 1 1\", \"a\n\t c\t \n#0A0B0C\", \"a\"",
         {{0x0A0B0C}},
         {0x0A0B0C}},
        {"the colour read as formatted input: white space, + and 0x before the digits",
         R"("4 1 4 1", "a c # 12", "b c #+34", "d c #0x56", "e c #0X0000078", "abde")",
         {{0x12, 0x34, 0x56, 0x78}},
         {0x12, 0x34, 0x56, 0x78}},
        {"eight digits keep the top byte",
         R"("1 1 1 1", "a c #AA112233", "a")",
         {{0xAA112233}},
         {0xAA112233}},
        {"no marker comment and no declaration needed",
         R"(junk "1 1 1 1" junk "a c #000000" junk "a" junk)",
         {{0}},
         {0}},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const Pixmap picture = readXpm(c.text);
            EXPECT_EQ(picture.height, static_cast<int>(c.rows.size()));
            EXPECT_EQ(picture.width, static_cast<int>(c.rows[0].size()));
            EXPECT_EQ(picture.data.size(), c.rows[0].size());
            EXPECT_EQ(rowsOf(picture), c.rows);
            EXPECT_EQ(picture.colors, c.colors);
        } catch (const std::string& message) {
            // Caught inside the loop, so one refused picture is reported under its name and the
            // remaining cases still run.
            ADD_FAILURE() << message;
        }
    }
}

TEST(PixmapRead, RefusedInputAndTheFirstProblemDecides) {
    struct Refused {
        const char* name;
        std::string text;
        std::string message;
    };
    // Each text may break several rules; the expected message belongs to the problem met first. In
    // the case that gets out of step, the closing quote of "a c" is consumed as the colour, so the
    // skip to the next quote ends at the opening one of "b c #000000". The closing quote of that
    // string then counts as an opening one, the comma becomes the key, and the next quote is found
    // where c should be.
    const Refused cases[] = {
        {"empty input", "", kNotCompliant},
        {"no double quote at all", "/* XPM */ static char *x[] = { };", kNotCompliant},
        {"a quote in a comment opens the values string", R"(/* "x" */ "1 1 1 1", "a c #0", "a")",
         kNotCompliant},
        {"values that are no numbers", R"("16 x 2 1")", kNotCompliant},
        {"three values only", R"("16 16 2")", kNotCompliant},
        {"a value beyond int", R"("4294967296 1 1 1", "a c #0", "a")", kNotCompliant},
        {"no colours and no chars per pixel: colours first", R"("16 16 0 0")", kTooFewColors},
        {"no chars per pixel", R"("16 16 2 0")", kTooFewChars},
        {"negative colour count", R"("1 1 -2 1", "a c #0", "a")", kTooFewColors},
        {"negative chars per pixel", R"("1 1 1 -1", "a c #0", "a")", kTooFewChars},
        {"negative width", R"("-1 1 1 1", "a c #0", "a")", kNotCompliant},
        {"negative height", R"("1 -1 1 1", "a c #0", "a")", kNotCompliant},
        {"key letter s", R"("1 1 1 1", "a s background", "a")", cRep("s")},
        {"key letter m before c", R"("1 1 1 1", "a m black c #000000", "a")", cRep("m")},
        {"no key letter: the closing quote is found", R"("1 1 1 1", "a", "a")", cRep("\"")},
        {"a colour string ending after c puts the reader out of step",
         R"("1 1 2 1", "a c", "b c #000000", "b")", cRep("\"")},
        {"a colour that is no hex number", R"("1 1 1 1", "a c #zz", "a")", kNotCompliant},
        {"0x without digits", R"("1 1 1 1", "a c #0x", "a")", kNotCompliant},
        {"a minus before the digits", R"("1 1 1 1", "a c #-1", "a")", kNotCompliant},
        {"nine hex digits", R"("1 1 1 1", "a c #FFFFFFFFF", "a")", kNotCompliant},
        {"nine hex digits, value small", R"("1 1 1 1", "a c #000000001", "a")", kNotCompliant},
        {"nine hex digits after 0x", R"("1 1 1 1", "a c #0x000000001", "a")", kNotCompliant},
        {"a key without colour string", R"("2 1 1 1", "a c #0", "ab")", kUndefined},
        {"a pixel string one key short", R"("3 1 1 1", "a c #0", "aa", "aaa")", kUndefined},
        {"fewer colour strings than counted", R"("1 1 3 1", "a c #0", "b c #1")", kNotCompliant},
        {"fewer pixel strings than the height", R"("1 3 1 1", "a c #0", "a", "a")", kNotCompliant},
        {"the last pixel string cut off", R"("3 1 1 1", "a c #0", "aa)", kNotCompliant},
        {"a colour string cut off in its key", R"("1 1 1 2", "a)", kNotCompliant},
        {"a colour string cut off after its key letter", R"("1 1 1 1", "a c)", kNotCompliant},
        {"height 0 with defined keys", R"("2 0 1 1", "a c #0", "aa", "aa", "aa")", kNotCompliant},
        {"height 0: keys are still checked", R"("2 0 1 1", "a c #0", "aa", "ab")", kUndefined},
        {"a wrong key letter before an undefined pixel", R"("1 1 1 1", "a d #0", "b")", cRep("d")},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(c.text), c.message);
    }
}

TEST(PixmapRead, HeightZeroFixtureEndsNotCompliant) {
    EXPECT_EQ(readError(fixture("height_zero.xpm")), kNotCompliant);
}

// Memory must follow the pixel strings actually present, not the size the
// values claim: sizing 100000 x 100000 up front would take 40 GB.
TEST(PixmapRead, HugeClaimedSizesFailWhenTheFileIsShort) {
    // The sizes are picked for arithmetic that could go wrong as well as for memory: 65536 * 65537
    // is 4295032832, which cut to 32 bits is only 65536. The fourth case has a narrow row and
    // complete strings, but three of them instead of 2147483647.
    const std::string cases[] = {
        fixture("huge_truncated.xpm"),
        R"("2147483647 2147483647 1 1", "a c #0", "aaaa)",
        R"("65536 65537 1 1", "a c #0", "aaaa)",
        R"("1 2147483647 1 1", "a c #0", "a", "a", "a")",
        R"("2147483647 1 1 1", "a c #0", "aaaaaaaa)",
    };
    for (const std::string& text : cases) EXPECT_EQ(readError(text), kNotCompliant) << text;
}

TEST(PixmapRead, ReadingStopsAfterTheLastPixelString) {
    // The line feed is a separate literal because \n inside a raw string would be a backslash and
    // an n.
    std::istringstream in(R"(x "2 1 1 1", "a c #0", "aa" "bb" };)"
                          "\n");
    const Pixmap picture(in);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " \"bb\" };\n");
}

TEST(PixmapRead, AStreamSetToThrowStillGetsTheMessage) {
    std::istringstream in(R"("2 2 1 1", "a c #0", "aa")");
    // With this mask the stream throws std::ios_base::failure itself when a read fails. The
    // handler below takes only std::string, so the test passes only if the reader turns that
    // failure into its own message.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        Pixmap picture(in);
        ADD_FAILURE() << "accepted";
    } catch (const std::string& message) {
        EXPECT_EQ(message, kNotCompliant);
    }
}

// The reader as plainly as it can be written, one character at a time
// through the istream, raster sized up front: the oracle for the reader.
Pixmap plainRead(std::istream& in) {
    Pixmap picture;
    // The sections follow one another in this order. Each branch starts behind an opening quote
    // and reads on through a closing one, so the next quote the loop meets counts as an opening
    // one again. `row` counts the strings done in the current section and starts again at 0 for
    // the next.
    enum { values, colours, pixels, done } section = values;
    int row = 0, colourCount = 0, charsPerPixel = 0;
    std::map<std::string, color> keys;
    // Takes an int because peek() returns one. At the end of the input peek() gives EOF, which is
    // no blank, so the skipping loops stop there.
    auto isBlank = [](int c) { return c == ' ' || c == '\n' || c == '\t'; };
    char c = 0;
    while (section != done && in.get(c)) {
        if (c != '"') continue;
        if (section == values) {
            int width = 0, height = 0;
            in >> width >> height >> colourCount >> charsPerPixel;
            // One test is enough for four numbers: after the first failure the later extractions
            // do nothing. A number too large for int, such as 4294967296, also sets the fail bit.
            if (in.fail()) throw kNotCompliant;
            // Tested before the characters per pixel, so "16 16 0 0" reports the colours. Only an
            // exact zero is caught here; randomXpm writes no minus sign, and negative values are
            // left to the table of refused inputs.
            if (colourCount == 0) throw kTooFewColors;
            if (charsPerPixel == 0) throw kTooFewChars;
            picture.width = width;
            picture.height = height;
            // The raster is sized from the claim alone, so this reader may only be given modest
            // sizes. It has to happen before the pixel section, which writes to data[x][row]
            // directly.
            picture.createData(width, height);
            // Drops whatever follows the four numbers, such as a hotspot. If the input ends here,
            // the outer loop ends too and the check behind it throws.
            while (in.get(c) && c != '"') {
            }
            section = colours;
            row = 0;
        } else if (section == colours) {
            std::string key;
            // The key is a fixed number of characters taken as they stand, blanks and quotes
            // included. Skipping blanks first would break keys such as two spaces.
            for (int i = 0; i < charsPerPixel; ++i) {
                if (!in.get(c)) throw kNotCompliant;
                key += c;
            }
            while (isBlank(in.peek())) in.get();
            if (!in.get(c)) throw kNotCompliant;
            if (c != 'c') throw cRep(std::string(1, c));
            while (isBlank(in.peek())) in.get();
            // White stands unless a # follows, so "red" and "None" both come out as 0xFFFFFF.
            color value = 0xFFFFFF;
            // This character is consumed whatever it is. If it is the closing quote, the skip
            // below runs on to the opening quote of the next string.
            if (in.get(c) && c == '#') {
                in >> std::hex >> value >> std::dec;
                // Formatted extraction skips white space and takes an optional 0x, so "# 12" gives
                // 0x12. It fails when there are no digits or the value does not fit into 32 bits.
                if (in.fail()) throw kNotCompliant;
            }
            while (in.get(c) && c != '"') {
            }
            // Assignment, not insertion: when a key is defined twice, the later colour has to win.
            keys[key] = value;
            // Counts colour strings, not distinct keys, so a repeated key uses up one of the
            // promised count.
            if (++row == colourCount) {
                section = pixels;
                row = 0;
            }
        } else {
            // Reads exactly width * charsPerPixel characters without looking for a quote. With
            // width 0 nothing is read, and the next quote closes the string.
            for (int x = 0; x < picture.width; ++x) {
                std::string key;
                for (int i = 0; i < charsPerPixel; ++i) {
                    if (!in.get(c)) throw kNotCompliant;
                    key += c;
                }
                auto found = keys.find(key);
                // Thrown at once, leaving the rest of the row unread. The random test compares
                // what remains in the stream, so the place of this throw matters.
                if (found == keys.end()) throw kUndefined;
                // With height 0 the columns are empty and a write would be out of range. The
                // lookup above still runs, so undefined keys are reported even then.
                if (row < picture.height) picture.data[x][row] = found->second;
            }
            while (in.get(c) && c != '"') {
            }
            // Counted first, compared afterwards: with height 0 the count is already 1 at the
            // first comparison and never matches, so the reader goes on to the end of the input
            // and refuses the picture.
            if (++row == picture.height) section = done;
        }
    }
    // The loop also ends when the input does, in whichever section that happens.
    if (section != done) throw kNotCompliant;
    // Outer loop over columns, inner one from the top down: this fixes the order of the colour
    // list. Colours that are defined but never drawn do not get in.
    for (const auto& column : picture.data)
        for (color value : column)
            if (std::find(picture.colors.begin(), picture.colors.end(), value) ==
                picture.colors.end())
                picture.colors.push_back(value);
    return picture;
}

// A small well-formed picture, then possibly a few characters changed.
std::string randomXpm(std::mt19937& random) {
    // Both ends are included, and `low` must not exceed `high`.
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Blank, tab, quote, # and c all mean something to the reader elsewhere, so using them in keys
    // shows whether keys are really taken by length.
    const std::string keyChars = "ab .\t\"#c";
    const int width = pick(0, 4), height = pick(0, 3), colourCount = pick(1, 4),
              charsPerPixel = pick(1, 3);
    std::vector<std::string> keys;
    for (int i = 0; i < colourCount; ++i) {
        std::string key;
        for (int j = 0; j < charsPerPixel; ++j)
            key += keyChars[pick(0, static_cast<int>(keyChars.size()) - 1)];
        // Duplicates are kept on purpose of the format's rule that the later definition counts;
        // the colour count written below includes them.
        keys.push_back(key);
    }
    const char* colourTexts[] = {"#FF0000", "#00ff00", "#F00", "None",
                                 "red",     "#123456", "#0",   "#AbC"};
    const char* gaps[] = {"", " ", "\t", " \n ", "  "};
    std::string text = "/* XPM */\nstatic char *p[] = {\n\"" + std::to_string(width) + " " +
                       std::to_string(height) + " " + std::to_string(colourCount) + " " +
                       std::to_string(charsPerPixel) + (pick(0, 3) == 0 ? " 0 0" : "") + "\",\n";
    for (const std::string& key : keys) {
        // The gap before c may be empty because the key's length alone marks its end. The gap
        // after c is drawn from index 1 on, so it holds at least one blank.
        text += "\"" + key + gaps[pick(0, 4)] + "c" + gaps[pick(1, 4)] + colourTexts[pick(0, 7)];
        text += pick(0, 3) == 0 ? " m black\",\n" : "\",\n";
    }
    for (int y = 0; y < height; ++y) {
        text += "\"";
        for (int x = 0; x < width; ++x) text += keys[pick(0, colourCount - 1)];
        text += "\",\n";
    }
    text += "};\n";
    const std::string inserted = "\" c#a0\n";
    // About a third of the pictures get no change at all. The emptiness check is needed because a
    // cut at position 0 leaves no text, and the next pick would then have the range 0 to -1.
    for (int changes = pick(0, 2); changes > 0 && !text.empty(); --changes) {
        const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
        switch (pick(0, 2)) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, inserted[pick(0, static_cast<int>(inserted.size()) - 1)]);
                break;
            default:
                text.resize(at);
                break;
        }
    }
    return text;
}

// A stream buffer that hands out its text a few bytes at a time, as a
// pipe may, so that keys are split across refills; with a piece size of 0
// it keeps no bytes at all and gives each one on request.
class PiecewiseBuffer : public std::streambuf {
  public:
    PiecewiseBuffer(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {
        // An empty get area, so that the very first read already goes through underflow() or
        // uflow().
        setg(text_.data(), text_.data(), text_.data());
    }

  protected:
    int_type underflow() override {
        if (next_ == text_.size()) return traits_type::eof();
        // Looks at the byte without taking it: next_ stays put and no get area is set, so each
        // further peek comes back here. to_int_type keeps a byte of 0xFF distinct from the end
        // mark.
        if (piece_ == 0) return traits_type::to_int_type(text_[next_]);
        const std::size_t start = next_;
        next_ = std::min(text_.size(), next_ + piece_);
        // The area begins at the start of the text, not at this piece, so bytes handed out earlier
        // can still be put back.
        setg(text_.data(), text_.data() + start, text_.data() + next_);
        return traits_type::to_int_type(text_[start]);
    }
    int_type uflow() override {
        // The inherited uflow() calls underflow() and then steps through the get area. With a
        // piece size of 0 there is no area to step through, so the lines below advance next_
        // themselves.
        if (piece_ > 0) return std::streambuf::uflow();
        if (next_ == text_.size()) return traits_type::eof();
        return traits_type::to_int_type(text_[next_++]);
    }

  private:
    std::string text_;
    std::size_t piece_;
    std::size_t next_ = 0;  // the first byte not yet handed out
};

TEST(PixmapRead, AgreesWithThePlainReaderOnRandomInput) {
    // The seed fixes the generator, but the standard leaves the algorithm of
    // uniform_int_distribution open, so texts may differ between libraries. The limits on
    // `accepted` at the end are therefore wide.
    std::mt19937 random(20261216);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomXpm(random);
        // The inputs take turns: a string, a stream that cannot tell its
        // length, and one that holds only a few bytes or none at a time.
        std::istringstream fastString(text), plainIn(text);
        OneWayBuffer oneWayBuffer(text);
        std::istream oneWay(&oneWayBuffer);
        // The piecewise stream is used when i % 3 is 2, and i / 3 % 4 then runs through all four
        // sizes: i = 2, 5, 8, 11 gives 0, 1, 2, 3, and i = 14 gives 0 again.
        PiecewiseBuffer piecewiseBuffer(text, static_cast<std::size_t>(i / 3 % 4));
        std::istream piecewise(&piecewiseBuffer);
        std::istream& fastIn = i % 3 == 0   ? static_cast<std::istream&>(fastString)
                               : i % 3 == 1 ? oneWay
                                            : piecewise;
        // "(read)" equals none of the messages, so one reader accepting what the other refuses
        // shows up as a difference.
        std::string fastOutcome = "(read)", plainOutcome = "(read)";
        Pixmap fast, plain;
        try {
            fast = Pixmap(fastIn);
        } catch (const std::string& message) {
            fastOutcome = message;
        }
        try {
            plain = plainRead(plainIn);
        } catch (const std::string& message) {
            plainOutcome = message;
        }
        ASSERT_EQ(fastOutcome, plainOutcome) << text;
        // Both stop at the same place, whether they read the picture or not.
        ASSERT_EQ(std::string(std::istreambuf_iterator<char>(fastIn.rdbuf()), {}),
                  std::string(std::istreambuf_iterator<char>(plainIn.rdbuf()), {}))
            << text;
        // After a refusal both pictures are still the empty ones from above, and comparing them
        // would prove nothing.
        if (fastOutcome != "(read)") continue;
        ++accepted;
        ASSERT_EQ(fast.width, plain.width) << text;
        ASSERT_EQ(fast.height, plain.height) << text;
        ASSERT_EQ(fast.data, plain.data) << text;
        ASSERT_EQ(fast.colors, plain.colors) << text;
    }
    // Both paths must have been taken often enough to mean something.
    EXPECT_GT(accepted, 2000);
    EXPECT_LT(accepted, 18000);
}

// Wide pictures are read a few rows at a time: the rows, the columns and
// the colour list must come out the same as from the plain reader, also
// when a key's first pixel lies in a later band of rows, left of where it
// was met before, and when two keys share a colour.
TEST(PixmapRead, WidePicturesAgreeWithThePlainReader) {
    std::mt19937 random(7);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int charsPerPixel : {1, 2, 3}) {
        const int width = 30000, height = 9, colourCount = 40;
        std::vector<std::string> keys;
        for (int i = 0; i < colourCount; ++i) {
            std::string key(static_cast<std::size_t>(charsPerPixel), 'a');
            // The range '0' to 'W' contains neither the double quote nor the backslash, so no key
            // can be taken for the end of a string.
            key[0] = static_cast<char>('0' + i);  // '0' .. 'W', all distinct
            keys.push_back(key);
        }
        std::ostringstream values;
        values << '"' << width << ' ' << height << ' ' << colourCount << ' ' << charsPerPixel
               << "\",\n";
        // i % 30 is printed in decimal but read as hex, so key 12 has the colour 0x12. Keys 0 to 9
        // share their colours with keys 30 to 39: 3 and 33 both give 0x3.
        for (int i = 0; i < colourCount; ++i)
            values << '"' << keys[static_cast<std::size_t>(i)] << " c #" << i % 30 << "\",\n";
        std::string text = values.str();
        for (int y = 0; y < height; ++y) {
            text += "\"";
            // The leftmost column a different key in every row; then mostly
            // the first key, the others now and then, further left in lower rows.
            text += keys[static_cast<std::size_t>(y + 1)];
            for (int x = 1; x < width; ++x) {
                // The chance is 1 in (width - x) / (y + 1) + 1. At x = 1 that is 1 in 30000 in the
                // top row but 1 in 3334 in the bottom row, where 29999 / 9 is 3333. At the right
                // edge of the bottom row, 1 / 9 is 0 and the key is always a rare one.
                const bool rare = pick(0, (width - x) / (y + 1)) == 0;
                text += keys[rare ? static_cast<std::size_t>(pick(1, colourCount - 1)) : 0];
            }
            text += "\",\n";
        }
        std::istringstream plainIn(text), fastString(text);
        const Pixmap plain = plainRead(plainIn);
        // The leftmost column gives colours 1 to 9 and the first key gives 0, ten in all. More
        // than ten proves that rare keys further right added some.
        ASSERT_GT(plain.colors.size(), 10u);
        OneWayBuffer oneWayBuffer(text);
        // Five is no multiple of 2 or 3, so the longer keys are split across refills.
        PiecewiseBuffer piecewiseBuffer(text, 5);
        std::istream oneWay(&oneWayBuffer), piecewise(&piecewiseBuffer);
        // The cast gives the list one element type; without it the first pointer would be a
        // std::istringstream*.
        for (std::istream* in : {static_cast<std::istream*>(&fastString), &oneWay, &piecewise}) {
            const Pixmap fast(*in);
            EXPECT_EQ(fast.data, plain.data) << charsPerPixel;
            EXPECT_EQ(fast.colors, plain.colors) << charsPerPixel;
        }
    }
}

}  // namespace

}  // namespace vuro
