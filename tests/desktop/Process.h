#pragma once
// Running programs from tests: the plumbrix binary, Xvfb, xdotool. Waits are bounded and
// driven by what the child writes (pipes), never by sleeping.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop::test {

struct ProcessOptions {
    std::vector<std::string> env;  ///< "NAME=value" added to (or replacing) ours; "NAME" unsets
    std::string cwd;
    bool pipeStdin = false;    ///< otherwise standard input is /dev/null
    std::vector<int> keepFds;  ///< descriptors the child inherits as they are
};

class Process {
public:
    /// Starts `argv`; check started() before use.
    Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~Process();  ///< kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// Writes to the child's standard input (pipeStdin).
    bool write(std::string_view text);
    void closeStdin();
    /// Reads the child's standard error until `needle` appears in it `times` times, or
    /// `timeoutMs` passes.
    bool waitForStderr(std::string_view needle, int timeoutMs, int times = 1);
    /// Waits for the exit (killing the child after `timeoutMs`); the exit code, or -1 when
    /// it was killed or died of a signal. Collects the rest of both outputs.
    int wait(int timeoutMs);
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    bool readSome(int timeoutMs);
    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    std::optional<int> exit_;
};

struct RunResult {
    int code = -1;
    std::string out, err;
};
/// Runs to the end with `input` on standard input.
RunResult run(const std::vector<std::string>& argv, const ProcessOptions& options = {},
              std::string_view input = {}, int timeoutMs = 120000);

/// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view text);
std::vector<std::string> splitLines(const std::string& text);
bool onPath(const std::string& program);

}  // namespace desktop::test
