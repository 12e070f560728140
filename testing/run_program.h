#pragma once

#include <chrono>
#include <string>
#include <vector>

// The observable outcome of one run of a program.
struct RunResult {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    int status = -1;        // exit status; 128 + signal number when killed by a signal
    bool timedOut = false;  // killed at the deadline (status 128 + SIGKILL)
};

// How a program is run besides its input.
struct RunOptions {
    std::string workDir;  // the working directory; the caller's own when empty
    std::vector<std::string> arguments;
    // Standard input stays open after the input is written, as at a terminal
    // where nobody has typed the end of input yet. The run then ends when the
    // program closes standard output and standard error (by exiting) or at the
    // deadline.
    bool keepInputOpen = false;
    // A program still running this long after its start is killed; the run
    // reports it in `timedOut` and on the test's standard error. Generous, so
    // that only a hang reaches it, even in a sanitizer build.
    std::chrono::milliseconds deadline{60'000};
};

// Runs `program`, feeding `input` on standard input and collecting standard
// output and standard error separately.
RunResult runProgram(const std::string& program, const std::string& input,
                     const RunOptions& options);

// The same with standard input closed after `input`.
RunResult runProgram(const std::string& program, const std::string& input,
                     const std::string& workDir = "",
                     const std::vector<std::string>& arguments = {});
