// What the desktop benchmarks share: the thread's CPU clock, and the program run from outside.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

/// CPU time of this thread: other work on a busy machine does not count against either side.
double threadSeconds();

struct ChildRun {
    double seconds;  ///< wall time from start to exit
    long maxRssKb;   ///< peak resident memory
};

/// Runs the built plumbrix program with `args`, with no sound device or display and its
/// output discarded, and waits for it.
ChildRun runPlumbrix(const std::vector<std::string>& args);

/// One line of the program's --frame-times (with --covered-pixels).
struct FrameLine {
    unsigned long frame = 0;
    std::string screen;
    double updateMs = 0, drawMs = 0;
    double pixels = 0;        ///< target pixels the frame's quads covered
    std::size_t uploads = 0;  ///< pictures it uploaded to the renderer
    double totalMs() const { return updateMs + drawMs; }
};

/// The lines of a --frame-times file; empty when it cannot be read or a line is not one.
std::vector<FrameLine> readFrameTimes(const std::string& path);

/// The nearest-rank percentile `p` (0 to 1) of `values`, which it sorts; 0 when empty.
double percentile(std::vector<double>& values, double p);

/// The console table, then the figures a benchmark program sums up from its runs' counters
/// (ratios against baselines, targets).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

protected:
    virtual void summary() = 0;
    /// The run whose name starts with `name`, or nullptr.
    const Run* find(const std::string& name) const;
    /// A counter of `run`, 0 when it has none.
    static double value(const Run& run, const char* key);

private:
    std::map<std::string, Run> runs_;
};

/// A benchmark program's main: runs what the command line selects, reported by `reporter`.
int runBenchmarks(int argc, char** argv, SummaryReporter& reporter);

/// Each patient's chain played once in the process, on first use, and shared by that patient's
/// rows (and the summary, which walks them all in patient order).
template <class Chain, Chain (*Play)(int patient)>
std::map<int, Chain>& playedChains() {
    static std::map<int, Chain> played;
    return played;
}
template <class Chain, Chain (*Play)(int patient)>
const Chain& playedChain(int patient) {
    std::map<int, Chain>& played = playedChains<Chain, Play>();
    auto it = played.find(patient);
    if (it == played.end()) it = played.emplace(patient, Play(patient)).first;
    return it->second;
}

}  // namespace bench
