/*
 * Measures and sums up for the desktop benchmarks: a CPU clock, a timed child process, a reader of
 * frame times and a percentile. The reporter stores runs as they are reported, and summary() looks
 * them up through find() and value() once all are in.
 */
#include "bench/desktop/BenchKit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace bench {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

ChildRun runPlumbrix(const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> all{PLUMBRIX_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, which must not change before execv; the
        // list ends with a null pointer.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("DISPLAY");
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // The time includes fork and program start; ru_maxrss is in kilobytes on Linux.
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            usage.ru_maxrss};
}

std::vector<FrameLine> readFrameTimes(const std::string& path) {
    std::vector<FrameLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        FrameLine& f = lines.emplace_back();
        // Fields are split at white space, so a screen name is one word. A blank or short line
        // discards the lines already read too.
        if (!(fields >> f.frame >> f.screen >> f.updateMs >> f.drawMs >> f.pixels >> f.uploads))
            return {};
    }
    return lines;
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For four values, p = 0.5 gives rank 2, the second smallest; p = 0 gives rank 0, which the
    // clamp raises to 1.
    auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    // Copied to outlast this call; a later run of the same name replaces the earlier.
    for (const Run& r : runs) runs_[r.benchmark_name()] = r;
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    summary();
}

const SummaryReporter::Run* SummaryReporter::find(const std::string& name) const {
    for (const auto& [n, r] : runs_)
        if (n.rfind(name, 0) == 0) return &r;
    return nullptr;
}

double SummaryReporter::value(const Run& run, const char* key) {
    // A missing counter reads as 0, so check before dividing by it.
    auto it = run.counters.find(key);
    return it == run.counters.end() ? 0 : double(it->second);
}

int runBenchmarks(int argc, char** argv, SummaryReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
