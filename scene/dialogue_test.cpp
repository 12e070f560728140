/*
 * Runs small lambdas through runGuarded and compares both the exit status and the text on standard
 * error, which errorOf captures for the length of one call.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <stdexcept>

#include "scene_test_support.h"

namespace vuro {

namespace {

std::string errorOf(const std::function<int()>& dialogue, int expectedStatus) {
    // Has to stand before the call, so that the message goes into the capture.
    CapturedStream err(std::cerr);
    EXPECT_EQ(runGuarded(dialogue), expectedStatus);
    return err.text();
}

TEST(RunGuarded, PassesTheStatusThrough) {
    EXPECT_EQ(errorOf([] { return 0; }, 0), "");
    EXPECT_EQ(errorOf([] { return 1; }, 1), "");
}

TEST(RunGuarded, TurnsEveryExceptionIntoAMessageAndStatusOne) {
    EXPECT_EQ(errorOf([]() -> int { throw std::bad_alloc(); }, 1),
              "Programm abgebrochen: nicht gen\xFC"
              "gend Speicher.\n");
    EXPECT_EQ(errorOf([]() -> int { throw std::runtime_error("kaputt"); }, 1),
              "Programm abgebrochen: kaputt\n");
    EXPECT_EQ(errorOf([]() -> int { throw std::string("Could not write file!"); }, 1),
              "Programm abgebrochen: Could not write file!\n");
    // An int matches none of the typed handlers, so it ends in the catch-all.
    EXPECT_EQ(errorOf([]() -> int { throw 7; }, 1), "Programm abgebrochen: unbekannter Fehler.\n");
}

}  // namespace

}  // namespace vuro
