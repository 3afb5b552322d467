/*
 * Runs child programs for the tests and collects what they write. The constructor forks with a
 * pipe on each output; from then on readSome() does all the reading, and waitForStderr() and
 * wait() call it until their condition or deadline is met. An output descriptor becomes -1 when
 * its pipe ends, which tells the waits that nothing more will come. run() joins the steps for a
 * child whose input is known beforehand: start, write, close standard input, wait.
 */
#include "tests/desktop/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace desktop::test {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    // Never negative, because poll() takes a negative timeout as "wait for ever".
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        // Matching the name together with its "=" keeps longer names apart: "DISPLAY" removes
        // "DISPLAY=:0" but not "DISPLAY_X=1".
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged. The null at
// the end is what exec needs to find the end of the list.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int in[2] = {-1, -1}, out[2], err[2];
    if ((options.pipeStdin && ::pipe(in) != 0) || ::pipe(out) != 0 || ::pipe(err) != 0) return;
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(options.env);
    std::vector<char*> cargs = cStrings(args), cenv = cStrings(env);
    pid_ = ::fork();
    if (pid_ == 0) {
        int stdinFd = options.pipeStdin ? in[0] : ::open("/dev/null", O_RDONLY);
        ::dup2(stdinFd, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // This also closes the child's copies of the pipe ends. With its own copy of the writing
        // end of standard input still open, the child would never see the end of its input.
        for (int fd = 3; fd < 1024; ++fd) {
            bool keep = false;
            for (int k : options.keepFds) keep = keep || k == fd;
            if (!keep) ::close(fd);
        }
        // Exit code 126 means the folder could not be entered. Otherwise the program is tried as a
        // plain path first, then looked up on PATH, and 127 means neither worked.
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
        ::execve(cargs[0], cargs.data(), cenv.data());
        ::execvpe(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }
    // The parent must drop the child's ends: while it held a writing end itself, reading an output
    // would never reach the end of file.
    if (options.pipeStdin) {
        ::close(in[0]);
        in_ = in[1];
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

Process::~Process() {
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_})
        if (fd >= 0) ::close(fd);
}

bool Process::write(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(in_, text.data(), text.size());
        if (n <= 0) return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

void Process::closeStdin() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

// Reads what is there on either output; false when both are closed or time ran out.
bool Process::readSome(int timeoutMs) {
    // poll() skips an entry with a negative descriptor, so one closed output does not disturb the
    // other.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) return false;
    int ready = ::poll(fds, 2, timeoutMs);
    if (ready <= 0) return false;
    char buf[4096];
    int* fdRefs[2] = {&outFd_, &errFd_};
    std::string* sinks[2] = {&out_, &err_};
    for (int k = 0; k < 2; ++k) {
        // A hang-up is read as well, since data may still be in the pipe; the read that returns 0
        // is what closes it.
        if (*fdRefs[k] < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(*fdRefs[k], buf, sizeof buf);
        if (n > 0) {
            sinks[k]->append(buf, std::size_t(n));
        } else {
            ::close(*fdRefs[k]);
            *fdRefs[k] = -1;
        }
    }
    return true;
}

bool Process::waitForStderr(std::string_view needle, int timeoutMs, int times) {
    auto seen = [&] {
        int n = 0;
        // Counts from the start of all text collected so far, so what came before this call counts
        // too.
        for (std::size_t at = err_.find(needle); at != std::string::npos;
             at = err_.find(needle, at + 1))
            ++n;
        return n >= times;
    };
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!seen()) {
        if (!readSome(msLeft(deadline))) return seen();
    }
    return true;
}

int Process::wait(int timeoutMs) {
    if (exit_) return *exit_;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((outFd_ >= 0 || errFd_ >= 0) && msLeft(deadline) > 0) readSome(msLeft(deadline));
    // An output still open here means time ran out. The kill makes sure the waitpid() below
    // returns, and the result is then -1.
    if (outFd_ >= 0 || errFd_ >= 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exit_;
}

RunResult run(const std::vector<std::string>& argv, const ProcessOptions& options,
              std::string_view input, int timeoutMs) {
    ProcessOptions o = options;
    o.pipeStdin = true;
    Process p(argv, o);
    RunResult r;
    if (!p.started()) return r;
    p.write(input);
    p.closeStdin();
    r.code = p.wait(timeoutMs);
    r.out = p.out();
    r.err = p.err();
    return r;
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plumbrix-test-XXXXXX").string();
    // mkdtemp() replaces the X characters in place. On failure the path stays empty, and the
    // destructor then removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, std::string_view text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the caller starts a program that reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
    // "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace desktop::test
