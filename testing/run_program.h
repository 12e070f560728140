#pragma once

#include <string>
#include <vector>

// The observable outcome of one run of a program.
struct RunResult {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // exit status; 128 + signal number when killed by a signal
};

// Runs `program` with `arguments`, feeding `input` on standard input (then
// closing it), in the working directory `workDir` (the caller's own when
// empty). Standard output and standard error are collected separately.
RunResult runProgram(const std::string& program, const std::string& input,
                     const std::string& workDir = "",
                     const std::vector<std::string>& arguments = {});
