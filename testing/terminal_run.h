#pragma once

// Runs a built program with a terminal as its standard input, output and
// error, as a user at the console would.

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"

// Runs `program` in `workDir` on a new terminal and types `typed` (a "\x04"
// at the start of a line ends the input, as Ctrl-D does). The terminal
// neither echoes the typing nor changes line ends, so `out` holds exactly
// what the program wrote to standard output and standard error, in order;
// `err` stays empty. `columns`, when given, is the terminal's width;
// `arguments` follow the program's name.
inline RunResult runOnTerminal(const std::string& program, const std::string& typed,
                               const std::string& workDir, unsigned short columns = 0,
                               const std::vector<std::string>& arguments = {}) {
    termios settings{};
    cfmakeraw(&settings);
    settings.c_lflag |= ICANON;  // lines and the end-of-input character as at a console
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VMIN] = 1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    const pid_t pid = forkpty(&terminal, nullptr, &settings, columns == 0 ? nullptr : &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
        throw std::runtime_error("typing failed");
    RunResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // EIO once the program has closed its side
    }
    close(terminal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
