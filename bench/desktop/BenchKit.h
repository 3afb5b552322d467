// What the desktop benchmarks share: the thread's CPU clock, and the program run from outside.
#pragma once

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

}  // namespace bench
