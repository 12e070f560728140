#include <iostream>

#include "labyrinth.h"

int main() {
    return runLabyrinthDialogue(std::cin, std::cout, std::cerr);
}
