#pragma once

// Independent image tools that tests use as judges. They are called by full
// path: another program named "convert" may come first on PATH.

#include <filesystem>
#include <string>

inline const std::string imageMagickConvert = "/usr/bin/convert-im6.q16";
inline const std::string netpbmPpmToXpm = "/usr/bin/ppmtoxpm";

// Ends the test as skipped, saying why, where `tool` is not installed.
#define SKIP_WITHOUT_TOOL(tool)                                                \
    if (!std::filesystem::exists(tool))                                        \
    GTEST_SKIP() << "SKIPPED: " << (tool) << " is not installed; install the " \
                 << "Debian packages imagemagick and netpbm to run this check"
