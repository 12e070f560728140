/*
 * Forks a child with its three standard streams on pipes and serves them all from one poll loop,
 * so that a full pipe in one direction cannot stall the others. The loop ends when both output
 * pipes are closed or the deadline passes, and only then is the child reaped and its wait status
 * translated. The descriptors double as state: -1 marks a stream that is finished.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>

namespace {

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::string& input,
                     const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + options.deadline;

    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // If the child kept its copy of the input pipe's write end, it would never see end of
        // input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Unlike exit, this does not flush stdio buffers copied from the parent, which would print
        // their contents twice.
        _exit(127);
    }

    // A write end left open here would keep read from ever returning 0 on the output pipes.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    int toChild = inPipe[1], fromOut = outPipe[0], fromErr = errPipe[0];
    // POLLOUT promises only some room; a blocking write of a long input could hang while the child
    // waits for its output to be read.
    fcntl(toChild, F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);  // the program may stop reading before all input is written

    RunResult result;
    size_t written = 0;
    // Once everything is written, standard input is closed or, when it is to
    // stay open, no longer watched.
    bool inputDone = input.empty();
    if (inputDone && !options.keepInputOpen) closeIfOpen(toChild);
    char buffer[65536];
    while (fromOut >= 0 || fromErr >= 0) {
        // Rounded up, so 0.4 ms left becomes 1 and is not taken for an expired deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            std::cerr << "runProgram: " << program << " still ran after "
                      << options.deadline.count() << " ms and was killed.\n";
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (fromOut >= 0) fds[n++] = {fromOut, POLLIN, 0};
        if (fromErr >= 0) fds[n++] = {fromErr, POLLIN, 0};
        if (toChild >= 0 && !inputDone) fds[n++] = {toChild, POLLOUT, 0};
        const int polled =
            poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1'000'000)));
        if (polled < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == toChild) {
                ssize_t w = write(toChild, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // For example EPIPE, once the child has closed its input: the rest is dropped, but
                // output is still collected.
                if (w < 0 && errno != EAGAIN) inputDone = true, closeIfOpen(toChild);
                if (written == input.size()) {
                    inputDone = true;
                    if (!options.keepInputOpen) closeIfOpen(toChild);
                }
                continue;
            }
            // A hang-up also leads here; read returns 0 only after the buffered output is drained.
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == fromOut ? result.out : result.err)
                    .append(buffer, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                closeIfOpen(fds[i].fd == fromOut ? fromOut : fromErr);
            }
        }
    }
    // Must precede waitpid: with keepInputOpen the child may still be waiting for end of input.
    closeIfOpen(toChild);
    closeIfOpen(fromOut);
    closeIfOpen(fromErr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) yields 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult runProgram(const std::string& program, const std::string& input,
                     const std::string& workDir, const std::vector<std::string>& arguments) {
    RunOptions options;
    options.workDir = workDir;
    options.arguments = arguments;
    return runProgram(program, input, options);
}
