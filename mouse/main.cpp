/*
 * Runs the labyrinth dialogue on the standard streams.
 */
#include <unistd.h>

#include <iostream>

#include "labyrinth.h"

int main() {
    // One redirected output, say to a file, makes the flag false.
    return mouse::runLabyrinthDialogue(std::cin, std::cout, std::cerr,
                                       isatty(STDOUT_FILENO) && isatty(STDERR_FILENO));
}
