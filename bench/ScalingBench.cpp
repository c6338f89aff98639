// Many tracks at once through the exported interface: N filters of one mode
// and rate, driven from T threads (filter i on thread i mod T), 10 ms frames.
//
// BM_Ticks: every tick each filter cleans one frame; the ticks run back to
// back, all threads in lock step and all filters in step, the worst case for
// a pipeline whose network runs on some ticks only. One benchmark iteration
// is one tick, timed from its start to the moment the last thread has
// finished its filters. Counters: frames_per_cpu_s (frames per second of the
// process's CPU time), tick_median_ms, tick_p99_ms and missed_ticks (ticks
// longer than their 10 ms).
//
// BM_Throughput: 64 filters, each thread cleaning frames of its own filters
// as fast as it can for a while. Counters: frames_per_s (per wall-clock
// second, all threads together) and frames_per_cpu_s.
//
// BM_MachineCeiling: the same threads on arithmetic that shares nothing.
// Counter speedup: the work T threads get done per second against one
// thread's, measured in the same run: the most any work can scale by on this
// machine at the moment, when other jobs share its cores.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <optional>

#include "bench/TestSignal.h"
#include "host/OrvaneHost.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kFrameMs = 10;
constexpr int kWarmUpTicks = 20;
constexpr int kTicks = 300;
constexpr auto kRunTime = std::chrono::seconds(2);

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double quantile(std::vector<double> values, double q) {
    const auto index = static_cast<std::size_t>(q * double(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

enum class Mode : std::uint32_t { VoiceIsolation = orvane_host::kVoiceIsolation,
                                  NoiseCancellation = orvane_host::kNoiseCancellation };

struct Track {
    std::optional<orvane_host::Filter> filter;
    std::vector<std::int16_t> signal;
    std::size_t position = 0;
};

// N filters of one mode and rate, each with its own signal, split among T
// threads; freed with the object.
class Tracks {
public:
    Tracks(Mode mode, std::uint32_t rate, std::size_t filters, std::size_t threads)
        : frame(rate * kFrameMs / 1000), tracks(filters), shares(threads) {
        for (std::size_t i = 0; i < filters; ++i) {
            try {
                tracks[i].filter.emplace(orvane_host::linked_exports(), static_cast<std::uint32_t>(mode), rate,
                                         kFrameMs, 80.0f);
            } catch (const orvane_host::CallFailed&) {
            }
            tracks[i].signal = bench::testSignal(100 * frame, rate, static_cast<std::uint32_t>(1 + i));
            shares[i % threads].push_back(&tracks[i]);
        }
    }
    Tracks(const Tracks&) = delete;
    Tracks& operator=(const Tracks&) = delete;

    bool created() const {
        return std::all_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.filter.has_value(); });
    }

    // Thread t's filters each clean their next frame.
    void cleanFrames(std::size_t t) {
        std::vector<std::int16_t> input(frame), output(frame);
        for (Track* track : shares[t]) {
            std::copy_n(track->signal.begin() + static_cast<std::ptrdiff_t>(track->position), frame,
                        input.begin());
            track->position = (track->position + frame) % track->signal.size();
            track->filter->process(input, output);
            benchmark::DoNotOptimize(output.data());
        }
    }

    std::size_t filtersOf(std::size_t t) const { return shares[t].size(); }

private:
    std::size_t frame;
    std::vector<Track> tracks;
    std::vector<std::vector<Track*>> shares;
};

// Runs work(t) on T threads t, the calling thread being thread 0, in lock
// step: one tick() is one round of all of them.
class TickCrew {
public:
    TickCrew(std::size_t threads, std::function<void(std::size_t)> work)
        : work(std::move(work)), start(std::ptrdiff_t(threads)), finish(std::ptrdiff_t(threads)) {
        for (std::size_t t = 1; t < threads; ++t) {
            workers.emplace_back([this, t] {
                for (;;) {
                    start.arrive_and_wait();
                    if (stopping.load()) {
                        return;
                    }
                    this->work(t);
                    finish.arrive_and_wait();
                }
            });
        }
    }

    ~TickCrew() {
        stopping = true;
        start.arrive_and_wait();
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

    void tick() {
        start.arrive_and_wait();
        work(0);
        finish.arrive_and_wait();
    }

private:
    std::function<void(std::size_t)> work;
    std::barrier<> start;
    std::barrier<> finish;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> workers;
};

// Runs round(t) over and over on T threads t for kRunTime; round returns the
// units of work it did, which are summed.
struct FreeRun {
    std::size_t rounds = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

FreeRun runFree(std::size_t threads, const std::function<std::size_t(std::size_t)>& round) {
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> rounds{0};
    const double cpuBefore = processCpuSeconds();
    const auto begin = Clock::now();
    std::vector<std::thread> crew;
    for (std::size_t t = 0; t < threads; ++t) {
        crew.emplace_back([&, t] {
            std::size_t done = 0;
            while (!stopping.load(std::memory_order_relaxed)) {
                done += round(t);
            }
            rounds += done;
        });
    }
    std::this_thread::sleep_for(kRunTime);
    stopping = true;
    for (std::thread& thread : crew) {
        thread.join();
    }
    return {rounds.load(), secondsSince(begin), processCpuSeconds() - cpuBefore};
}

// Arguments: mode, rate, filters, threads.
void BM_Ticks(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(3));
    Tracks tracks(static_cast<Mode>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                  static_cast<std::size_t>(state.range(2)), threads);
    if (!tracks.created()) {
        state.SkipWithError("filter creation failed");
        return;
    }
    TickCrew crew(threads, [&tracks](std::size_t t) { tracks.cleanFrames(t); });
    for (int i = 0; i < kWarmUpTicks; ++i) {
        crew.tick();
    }
    std::vector<double> tickSeconds;
    tickSeconds.reserve(kTicks);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        const auto begin = Clock::now();
        crew.tick();
        const double seconds = secondsSince(begin);
        state.SetIterationTime(seconds);
        tickSeconds.push_back(seconds);
    }
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    state.counters["frames_per_cpu_s"] = double(state.range(2)) * double(tickSeconds.size()) / cpuSeconds;
    state.counters["tick_median_ms"] = 1e3 * quantile(tickSeconds, 0.5);
    state.counters["tick_p99_ms"] = 1e3 * quantile(tickSeconds, 0.99);
    state.counters["missed_ticks"] = double(std::count_if(
        tickSeconds.begin(), tickSeconds.end(), [](double seconds) { return seconds > kFrameMs / 1000.0; }));
}

// Arguments: mode, rate, threads.
void BM_Throughput(benchmark::State& state) {
    constexpr std::size_t kFilters = 64;
    const auto threads = static_cast<std::size_t>(state.range(2));
    Tracks tracks(static_cast<Mode>(state.range(0)), static_cast<std::uint32_t>(state.range(1)), kFilters,
                  threads);
    if (!tracks.created()) {
        state.SkipWithError("filter creation failed");
        return;
    }
    for (int i = 0; i < kWarmUpTicks; ++i) {
        for (std::size_t t = 0; t < threads; ++t) {
            tracks.cleanFrames(t);
        }
    }
    FreeRun run;
    for (auto _ : state) {
        run = runFree(threads, [&tracks](std::size_t t) {
            tracks.cleanFrames(t);
            return tracks.filtersOf(t);
        });
        state.SetIterationTime(run.wallSeconds);
    }
    state.counters["frames_per_s"] = double(run.rounds) / run.wallSeconds;
    state.counters["frames_per_cpu_s"] = double(run.rounds) / run.cpuSeconds;
}

// Argument: threads.
void BM_MachineCeiling(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    const auto spin = [](std::size_t) {
        double x = 1.0;
        for (int i = 0; i < 100'000; ++i) {
            x = x * 1.0000001 + 1e-9;
        }
        benchmark::DoNotOptimize(x);
        return std::size_t{1};
    };
    double speedup = 0;
    for (auto _ : state) {
        const FreeRun alone = runFree(1, spin);
        const FreeRun together = runFree(threads, spin);
        state.SetIterationTime(together.wallSeconds);
        speedup = (double(together.rounds) / together.wallSeconds) / (double(alone.rounds) / alone.wallSeconds);
    }
    state.counters["speedup"] = speedup;
}

constexpr Mode kModes[] = {Mode::VoiceIsolation, Mode::NoiseCancellation};
constexpr std::int64_t kRates[] = {16000, 48000};
constexpr std::int64_t kThreads[] = {1, 2, 4, 8};

void ticksArguments(benchmark::internal::Benchmark* b) {
    for (auto mode : kModes) {
        for (std::int64_t rate : kRates) {
            for (std::int64_t filters : {1, 8, 64}) {
                for (std::int64_t threads : kThreads) {
                    if (threads <= filters) {
                        b->Args({static_cast<std::int64_t>(mode), rate, filters, threads});
                    }
                }
            }
        }
    }
}

void throughputArguments(benchmark::internal::Benchmark* b) {
    for (auto mode : kModes) {
        for (std::int64_t rate : kRates) {
            for (std::int64_t threads : kThreads) {
                b->Args({static_cast<std::int64_t>(mode), rate, threads});
            }
        }
    }
}

BENCHMARK(BM_MachineCeiling)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Throughput)
    ->Apply(throughputArguments)
    ->ArgNames({"mode", "rate", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ticks)
    ->Apply(ticksArguments)
    ->ArgNames({"mode", "rate", "filters", "threads"})
    ->Iterations(kTicks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
