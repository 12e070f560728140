#include <iostream>

#include "labyrinth.h"

int main() {
    return mouse::runLabyrinthDialogue(std::cin, std::cout, std::cerr);
}
