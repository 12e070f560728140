#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "rna.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first word of standard input: white space skipped, the word ended by
// white space or the end of the input. Reads in large blocks and stops
// reading once the word has ended; an input without a word gives "".
// Empty when standard input cannot be read.
//
// Each read takes what has arrived so far, without waiting for the block to
// fill, so a word typed at a terminal or written into a pipe that stays open
// is answered as soon as the white space after it arrives.
std::optional<std::string> readFirstWord() {
    std::vector<char> block(1 << 20);
    std::string word;
    bool started = false;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return word;
        const char* at = block.data();
        const char* end = at + got;
        if (!started) {
            while (at != end && isWhiteSpace(*at)) ++at;
            started = at != end;
        }
        const char* wordEnd = at;
        while (wordEnd != end && !isWhiteSpace(*wordEnd)) ++wordEnd;
        word.append(at, wordEnd);
        if (wordEnd != end) return word;
    }
}

// Reads the strand and prints its longest stem; returns the exit status.
int findStemOfInput() {
    std::cout << "Schlange:\n" << std::flush;
    try {
        const std::optional<std::string> strand = readFirstWord();
        if (!strand) {
            std::cerr << "Die Schlange konnte nicht gelesen werden.\n";
            return 1;
        }
        if (!strand::complementOf(*strand)) {
            std::cerr << "Die Beschreibung der Schlange enth\xE4lt Buchstaben, die sie nicht "
                         "enthalten darf.\n";
            return 1;
        }
        std::cout << strand::formatStem(strand::findStem(*strand));
    } catch (const std::bad_alloc&) {
        std::cerr << "Die Schlange ist zu lang: der Speicher reicht nicht aus.\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main() {
    const int status = findStemOfInput();
    // An answer that did not reach standard output is a failure, too.
    if (!std::cout.flush()) {
        std::cerr << "Die Ausgabe konnte nicht geschrieben werden.\n";
        return 1;
    }
    return status;
}
