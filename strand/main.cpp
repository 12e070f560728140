#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "rna.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

enum class StrandRead { strand, forbidden, failed };

// The strand: the first word of standard input, white space skipped, the
// word ended by white space or the end of the input; an input without a word
// gives "". Reads in large blocks and stops reading once the word has ended,
// or at the block that holds a byte of the word that no strand may hold
// (then `forbidden`, and the strand keeps only what came before that block),
// so an endless input of such bytes is answered at once. `failed` when
// standard input cannot be read.
//
// Each read takes what has arrived so far, without waiting for the block to
// fill, so a word typed at a terminal or written into a pipe that stays open
// is answered as soon as the white space after it arrives. A standard input
// that was handed over non-blocking is waited on all the same. From a file,
// what the block held past the word is given back, so that the input stands
// right after the word for whatever reads it next ({ rna; cat; } < file).
StrandRead readStrand(std::string& strand) {
    std::vector<char> block(1 << 20);
    bool started = false;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd input{STDIN_FILENO, POLLIN, 0};
                if (::poll(&input, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return StrandRead::failed;
        }
        if (got == 0) return StrandRead::strand;
        const char* at = block.data();
        const char* end = at + got;
        if (!started) {
            while (at != end && isWhiteSpace(*at)) ++at;
            started = at != end;
        }
        const char* wordEnd = at;
        while (wordEnd != end && !isWhiteSpace(*wordEnd)) ++wordEnd;
        const std::string_view part(at, static_cast<std::size_t>(wordEnd - at));
        if (!strand::complementOf(part)) return StrandRead::forbidden;
        strand.append(part);
        if (wordEnd != end) {
            // A pipe or a terminal cannot go back; what they gave is gone.
            ::lseek(STDIN_FILENO, wordEnd - end, SEEK_CUR);
            return StrandRead::strand;
        }
    }
}

// Reads the strand and prints its longest stem; returns the exit status.
int findStemOfInput() {
    std::cout << "Schlange:\n" << std::flush;
    try {
        std::string strand;
        switch (readStrand(strand)) {
            case StrandRead::failed:
                std::cerr << "Die Schlange konnte nicht gelesen werden.\n";
                return 1;
            case StrandRead::forbidden:
                std::cerr << "Die Beschreibung der Schlange enth\xE4lt Buchstaben, die sie nicht "
                             "enthalten darf.\n";
                return 1;
            case StrandRead::strand:
                break;
        }
        std::cout << strand::formatStem(strand::findStem(strand));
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
