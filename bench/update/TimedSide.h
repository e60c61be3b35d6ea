#pragma once

// One side of an in-process comparison that alternates its sides piece by
// piece (block by block, stream by stream), so that a change in the
// machine's load weighs on both alike: the time of each run and an MD5 of
// everything the side produced in it.
#include "core/Md5.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace arvenhold::bench {

class TimedSide {
public:
    // Times `work(md5)` and adds it to the current run.
    template <typename Work>
    void time(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        work(md5_);
        runCpu_ += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        runWall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Ends a run: keeps its times and returns the digest of its output.
    update::Digest endRun() {
        wall_.push_back(runWall_);
        cpu_.push_back(runCpu_);
        runWall_ = runCpu_ = 0;
        return md5_.finish();
    }

    double medianWall() const { return median(wall_); }
    double medianCpu() const { return median(cpu_); }

private:
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[(values.size() - 1) / 2];
    }

    std::vector<double> wall_;
    std::vector<double> cpu_;
    double runWall_ = 0;
    double runCpu_ = 0;
    update::Md5 md5_;
};

}  // namespace arvenhold::bench
