// The vro program run as a user runs it, for the tests of its verbs: every
// test that starts vro does it through TVroProcess (no shell in between).
//   RunVro(words)          one verb to its end, output and errors apart;
//   RunVroLine("words", errs)  the same from one line split as a shell would;
//   TVroProcess            a verb to interrupt or watch while it runs;
//   TSimulateProcess       `vro simulate`, whose first output line is the port.
// Every run is under LC_ALL=C.UTF-8, which every machine has, so that numbers
// and dates come in the C locale's forms whatever the caller's locale.
#pragma once

#include "support/testpaths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vro::test {

inline const std::string kVro = BinaryDir() + "/src/cli/vro";

// How long a test waits for vro at most before it fails instead of hanging.
inline constexpr std::chrono::seconds kVroDeadline{240};

struct TRunResult {
    int Status = -1; // the exit status; -1 when vro did not exit by itself
    std::string Out;
    std::string Err;
};

// vro WORDS... in a child process, its standard output and error on pipes
// (standard error left to the test's own when `captureErr` is false).
class TVroProcess {
public:
    explicit TVroProcess(std::vector<std::string> words, bool captureErr = true)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            throw std::runtime_error("pipe failed");
        }
        words.insert(words.begin(), kVro);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::dup2(out[1], 1);
            if (captureErr)
                ::dup2(err[1], 2);
            ::execv(kVro.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (!captureErr) {
            ::close(err_);
            err_ = -1;
        }
    }
    ~TVroProcess()
    {
        if (pid_ > 0 && status_ == kRunning) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {out_, err_})
            if (fd >= 0)
                ::close(fd);
    }
    TVroProcess(const TVroProcess&) = delete;
    TVroProcess& operator=(const TVroProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int sig) { ::kill(pid_, sig); }
    // Stops reading standard output (what vro writes there later is lost).
    void CloseOut()
    {
        if (out_ >= 0)
            ::close(out_);
        out_ = -1;
    }

    // What vro printed so far.
    const std::string& Out() const { return outText_; }
    const std::string& Err() const { return errText_; }

    // Reads until `done(out, err)` holds; false when vro closed both streams
    // first or the deadline passed.
    template <class F>
    bool ReadUntil(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kVroDeadline;
        while (!done(outText_, errText_)) {
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }
    bool WaitForOut(const std::string& text)
    {
        return ReadUntil([&](const std::string& o, const std::string&) { return o.find(text) != std::string::npos; });
    }
    bool WaitForErr(const std::string& text)
    {
        return ReadUntil([&](const std::string&, const std::string& e) { return e.find(text) != std::string::npos; });
    }

    // Reads both streams to their end and waits for vro to exit (killing it
    // at the deadline).
    TRunResult Finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + kVroDeadline;
        while (ReadSome(deadline)) {
        }
        if (status_ == kRunning) {
            if (out_ >= 0 || err_ >= 0)
                ::kill(pid_, SIGKILL); // the deadline passed
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return {status_, outText_, errText_};
    }

private:
    static constexpr int kRunning = -2;

    // One poll over the open streams; false when both are closed or the
    // deadline passed.
    bool ReadSome(std::chrono::steady_clock::time_point deadline)
    {
        if (out_ < 0 && err_ < 0)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            return true;
        if (n <= 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            int& fd = i == 0 ? out_ : err_;
            char buf[4096];
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? outText_ : errText_).append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fd);
                fd = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int status_ = kRunning;
    std::string outText_;
    std::string errText_;
};

// vro with the given words (each passed as one argument), run to its end.
inline TRunResult RunVro(const std::vector<std::string>& words) { return TVroProcess(words).Finish(); }

// A command line split into words as a shell splits it: blanks separate
// words, '...' and "..." quote, a backslash escapes the next character.
inline std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string w;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                w += line[++i];
            else
                w += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            w += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(w));
            w.clear();
            inWord = false;
        } else {
            w += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(w));
    return words;
}

// `vro LINE`: its standard output (followed by its standard error when
// `withErrors`) and its exit status (-1 when it did not exit by itself).
inline std::pair<std::string, int> RunVroLine(const std::string& line, bool withErrors = false)
{
    TRunResult r = RunVro(SplitWords(line));
    return {withErrors ? r.Out + r.Err : r.Out, r.Status};
}

// `vro simulate ARGS...` in a child process; its first output line is the
// port, its errors go to the test's. Ended with SIGTERM when the test is
// done with it.
struct TSimulateProcess {
    std::string port;
    explicit TSimulateProcess(std::vector<std::string> args)
    {
        args.insert(args.begin(), "simulate");
        process_ = std::make_unique<TVroProcess>(std::move(args), false);
        if (process_->WaitForOut("\n"))
            port = process_->Out().substr(0, process_->Out().find('\n'));
        process_->CloseOut();
    }
    ~TSimulateProcess()
    {
        process_->Signal(SIGTERM);
        process_->Finish();
    }
    pid_t Pid() const { return process_->Pid(); }
    TSimulateProcess(const TSimulateProcess&) = delete;
    TSimulateProcess& operator=(const TSimulateProcess&) = delete;

private:
    std::unique_ptr<TVroProcess> process_;
};

} // namespace vro::test
