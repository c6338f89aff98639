// Eight host threads drive the library's exported interface at once for
// MURMO_STRESS_SECONDS (default 10): they create filters in both modes at
// every accepted rate and frame duration, process buffers of many lengths,
// change levels, close sessions, clone and free handles, and one of them now
// and then frees every filter so that the engine stops and the next creation
// starts it again. Every status is checked, every output buffer is checked
// against writes outside it, and fresh filters fed a fixed input must give
// the output they give when nothing else runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

namespace orvane_host {
namespace {

constexpr std::array<std::uint32_t, 6> kRates{8000, 16000, 24000, 32000, 44100, 48000};
constexpr std::array<std::uint8_t, 5> kDurations{10, 15, 20, 30, 32};
constexpr std::int32_t kVoiceIsolation = 1;
constexpr std::int32_t kNoiseCancellation = 2;
constexpr std::size_t kThreads = 8;
constexpr std::size_t kSlots = 12;
constexpr std::int16_t kCanary = 0x5A5A;
constexpr std::size_t kCanarySamples = 64;

struct Config {
    std::int32_t mode;
    std::uint32_t rate;
    std::uint8_t duration;
    std::size_t frame() const { return std::size_t(rate) * duration / 1000; }
    std::string name() const {
        return (mode == kVoiceIsolation ? "vi " : "nc ") + std::to_string(rate) + " Hz " + std::to_string(duration) +
               " ms";
    }
};

double stress_seconds() {
    const char* value = std::getenv("MURMO_STRESS_SECONDS");
    return value != nullptr ? std::max(1.0, std::atof(value)) : 10.0;
}

// A voiced tone in noise: what a filter sees on a call.
std::vector<std::int16_t> noisy_tone(std::size_t count, std::uint32_t rate, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, 1200.0);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double voice = 4000.0 * std::sin(2 * M_PI * 180.0 * t) + 1500.0 * std::sin(2 * M_PI * 540.0 * t);
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(voice + noise(random), -32768.0, 32767.0)));
    }
    return samples;
}

// The host's count of references it holds and of filter objects they keep
// alive. Every filter holds one engine reference, so the engine runs exactly
// while live_filters is above zero.
struct Counters {
    std::atomic<std::int64_t> live_references{0};
    std::atomic<std::int64_t> live_filters{0};
    std::atomic<std::uint64_t> filters_created{0};
    std::atomic<std::uint64_t> engine_starts{0};
    std::atomic<std::uint64_t> engine_stops{0};
    // Stops while no other call ran: certain, not just seen by the host.
    std::atomic<std::uint64_t> forced_stops{0};
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> audio_microseconds{0};
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> deterministic_runs{0};
};

// A filter object as the host sees it: its handle and the references the
// host holds on it. The host gives the object its last reference back
// exactly when its count here reaches zero.
struct HostFilter {
    std::uint64_t handle;
    Config config;
    std::atomic<std::int64_t> references{1};
    std::atomic<std::uint64_t> samples_in{0};
};

// Workers pass through the gate for every operation; the dropper closes it
// to free every filter while no operation runs. While it closes, the gate
// first drains the operations that create filters (they take long) and turns
// new ones away, so the other workers keep calling meanwhile.
class Gate {
public:
    // Enters unless the operation creates filters and the gate is draining.
    bool enter(bool creates) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !closing_; });
        if (creates && draining_) {
            return false;
        }
        ++active_;
        creating_ += creates ? 1 : 0;
        return true;
    }
    void leave(bool creates) {
        const std::lock_guard lock(mutex_);
        --active_;
        creating_ -= creates ? 1 : 0;
        changed_.notify_all();
    }
    void close() {
        std::unique_lock lock(mutex_);
        draining_ = true;
        changed_.wait(lock, [&] { return creating_ == 0; });
        closing_ = true;
        changed_.wait(lock, [&] { return active_ == 0; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        draining_ = false;
        closing_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int active_ = 0;
    int creating_ = 0;
    bool draining_ = false;
    bool closing_ = false;
};

class Stress {
public:
    Stress(Library& lib, std::vector<Config> reference_configs)
        : lib_(lib), reference_configs_(std::move(reference_configs)) {}

    // Runs a fixed input through a fresh filter, one frame per call.
    std::vector<std::int16_t> clean_reference_input(const Config& config) {
        const std::optional<HostFilter*> filter = create(config, 100.0f);
        if (!filter) {
            return {};
        }
        const std::vector<std::int16_t> input = reference_input(config);
        std::vector<std::int16_t> output(input.size());
        const std::size_t frame = config.frame();
        for (std::size_t at = 0; at + frame <= input.size(); at += frame) {
            std::vector<std::int16_t> in(input.begin() + std::ptrdiff_t(at),
                                         input.begin() + std::ptrdiff_t(at + frame));
            std::vector<std::int16_t> out(frame);
            if (!process(**filter, in, out, /*take_reference=*/true)) {
                break;
            }
            std::copy(out.begin(), out.end(), output.begin() + std::ptrdiff_t(at));
        }
        release(*filter);
        return output;
    }

    void set_references(std::vector<std::vector<std::int16_t>> outputs) { reference_outputs_ = std::move(outputs); }

    void run(double seconds) {
        const auto end =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        threads.emplace_back([this, end] { dropper(end); });
        for (std::size_t t = 1; t < kThreads; ++t) {
            threads.emplace_back([this, t, end] { worker(t, end); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        drop_everything();
    }

    const Counters& counters() const { return counters_; }
    std::uint64_t failures() const { return failures_.load(); }
    std::string first_failure() {
        const std::lock_guard lock(failure_mutex_);
        return first_failure_;
    }

private:
    static std::vector<std::int16_t> reference_input(const Config& config) {
        return noisy_tone(config.frame() * 12, config.rate, config.rate + config.duration);
    }

    void fail(const std::string& what) {
        std::fprintf(stderr, "stress failure: %s\n", what.c_str());
        if (failures_.fetch_add(1) == 0) {
            const std::lock_guard lock(failure_mutex_);
            first_failure_ = what;
        }
    }

    std::string error_text(CallStatus& status) {
        return status.error_buf.data != nullptr ? lib_.take_error(status) : std::string();
    }

    // A failed call's code and error text; the status is zero again.
    std::string code_and_text(CallStatus& status) {
        const std::string code = std::to_string(status.code);
        return code + " " + error_text(status);
    }

    // A new filter with one host reference, or nothing after a failure
    // (recorded).
    std::optional<HostFilter*> create(const Config& config, float level) {
        CallStatus status{};
        const std::uint64_t handle =
            lib_.new_(lib_.buffer(settings_bytes(config.mode, config.rate, config.duration, level)), &status);
        if (status.code != 0 || handle == 0) {
            fail("creating a filter (" + config.name() + ") failed: code " + code_and_text(status));
            return std::nullopt;
        }
        counters_.live_references.fetch_add(1);
        if (counters_.live_filters.fetch_add(1) == 0) {
            counters_.engine_starts.fetch_add(1);
        }
        counters_.filters_created.fetch_add(1);
        return new HostFilter{handle, config};
    }

    // Takes one more host reference on a filter that the caller keeps alive.
    void add_reference(HostFilter& filter) {
        CallStatus status{};
        const std::uint64_t clone = lib_.clone_(filter.handle, &status);
        if (status.code != 0 || clone != filter.handle) {
            fail("clone failed: code " + code_and_text(status));
            return;
        }
        filter.references.fetch_add(1);
        counters_.live_references.fetch_add(1);
    }

    // Accounts for one reference the library has just taken back.
    void reference_given_back(HostFilter* filter) {
        counters_.live_references.fetch_sub(1);
        if (filter->references.fetch_sub(1) == 1) {
            delete filter;
            if (counters_.live_filters.fetch_sub(1) == 1) {
                counters_.engine_stops.fetch_add(1);
            }
        }
    }

    void release(HostFilter* filter) {
        CallStatus status{};
        lib_.free_(filter->handle, &status);
        if (status.code != 0) {
            fail("free failed: code " + code_and_text(status));
        }
        reference_given_back(filter);
    }

    // Processes one buffer on a reference of the caller's (take_reference:
    // a new one taken for the call), checking the status, the bytes around
    // the output and the input left as it was.
    bool process(HostFilter& filter, const std::vector<std::int16_t>& input, std::vector<std::int16_t>& output,
                 bool take_reference) {
        if (take_reference) {
            add_reference(filter);
        }
        const std::vector<std::int16_t> input_copy = input;
        std::vector<std::int16_t> guarded(output.size() + 2 * kCanarySamples, kCanary);
        CallStatus status{};
        lib_.process_(filter.handle, lib_.buffer(samples_bytes(input_copy.data(), input_copy.size())),
                      lib_.buffer(samples_bytes(guarded.data() + kCanarySamples, output.size())), &status);
        const Config config = filter.config;
        reference_given_back(&filter);
        counters_.calls.fetch_add(1);
        if (status.code != 0) {
            fail("process (" + config.name() + ", " + std::to_string(input.size()) + " samples) failed: code " +
                 code_and_text(status));
            return false;
        }
        const bool canaries_intact =
            std::all_of(guarded.begin(), guarded.begin() + kCanarySamples,
                        [](std::int16_t s) { return s == kCanary; }) &&
            std::all_of(guarded.end() - kCanarySamples, guarded.end(), [](std::int16_t s) { return s == kCanary; });
        if (!canaries_intact || input_copy != input) {
            fail("process (" + config.name() + ") wrote outside its output buffer");
            return false;
        }
        std::copy(guarded.begin() + kCanarySamples, guarded.end() - kCanarySamples, output.begin());
        return true;
    }

    // A reference to the filter in the first slot from the given one that
    // holds one, or nothing when every slot is empty.
    HostFilter* reference_in_slot(std::size_t slot) {
        const std::lock_guard lock(slots_mutex_);
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (HostFilter* filter = slots_[(slot + i) % kSlots]) {
                add_reference(*filter);
                return filter;
            }
        }
        return nullptr;
    }

    enum class Operation {
        Create,
        Free,
        CloneToPool,
        FreeFromPool,
        SetLevel,
        CloseSession,
        Refused,
        FixedInput,
        Process
    };

    // Mostly processing: creating a filter costs as much as many frames.
    static Operation pick_operation(std::mt19937_64& random) {
        const std::uint64_t pick = random() % 64;
        return pick < 3    ? Operation::Create
               : pick < 5  ? Operation::Free
               : pick < 8  ? Operation::CloneToPool
               : pick < 11 ? Operation::FreeFromPool
               : pick < 15 ? Operation::SetLevel
               : pick < 17 ? Operation::CloseSession
               : pick < 19 ? Operation::Refused
               : pick < 20 ? Operation::FixedInput
                           : Operation::Process;
    }

    static bool creates(Operation operation) {
        return operation == Operation::Create || operation == Operation::FixedInput;
    }

    void run_operation(Operation operation, std::mt19937_64& random) {
        const std::size_t slot = random() % kSlots;
        switch (operation) {
            case Operation::Create: return create_into(slot, random);
            case Operation::Free: return free_slot(slot);
            case Operation::CloneToPool: return clone_to_pool(slot);
            case Operation::FreeFromPool: return free_from_pool(random);
            case Operation::SetLevel: return set_level(slot, random);
            case Operation::CloseSession: return close_session(slot);
            case Operation::Refused: return refused_calls(slot, random);
            case Operation::FixedInput: return deterministic_run(random);
            case Operation::Process: return process_slot(slot, random);
        }
    }

    static Config random_config(std::mt19937_64& random) {
        return {random() % 2 == 0 ? kVoiceIsolation : kNoiseCancellation, kRates[random() % kRates.size()],
                kDurations[random() % kDurations.size()]};
    }

    void create_into(std::size_t slot, std::mt19937_64& random) {
        const std::optional<HostFilter*> filter = create(random_config(random), float(random() % 101));
        if (!filter) {
            return;
        }
        HostFilter* replaced;
        {
            const std::lock_guard lock(slots_mutex_);
            replaced = std::exchange(slots_[slot], *filter);
        }
        if (replaced != nullptr) {
            release(replaced);
        }
    }

    void free_slot(std::size_t slot) {
        HostFilter* filter;
        {
            const std::lock_guard lock(slots_mutex_);
            filter = std::exchange(slots_[slot], nullptr);
        }
        if (filter != nullptr) {
            release(filter);
        }
    }

    void clone_to_pool(std::size_t slot) {
        if (HostFilter* filter = reference_in_slot(slot)) {
            const std::lock_guard lock(slots_mutex_);
            pool_.push_back(filter);
        }
    }

    // Frees a reference another thread took; now and then it is spent on a
    // call instead, possibly on an object no slot holds any more.
    void free_from_pool(std::mt19937_64& random) {
        HostFilter* filter = nullptr;
        {
            const std::lock_guard lock(slots_mutex_);
            if (!pool_.empty()) {
                const std::size_t at = random() % pool_.size();
                filter = pool_[at];
                pool_[at] = pool_.back();
                pool_.pop_back();
            }
        }
        if (filter == nullptr) {
            return;
        }
        if (random() % 2 == 0) {
            release(filter);
            return;
        }
        const std::size_t length = 1 + random() % (2 * filter->config.frame());
        const std::vector<std::int16_t> input = noisy_tone(length, filter->config.rate, random());
        std::vector<std::int16_t> output(length);
        process(*filter, input, output, /*take_reference=*/false);
    }

    void set_level(std::size_t slot, std::mt19937_64& random) {
        HostFilter* filter = reference_in_slot(slot);
        if (filter == nullptr) {
            return;
        }
        const float levels[] = {
            0.0f, 35.5f, 100.0f, -20.0f, 250.0f, std::numeric_limits<float>::quiet_NaN(), float(random() % 101)};
        CallStatus status{};
        lib_.set_level_(filter->handle, levels[random() % std::size(levels)], &status);
        reference_given_back(filter);
        if (status.code != 0) {
            fail("set_noise_suppression_level failed: " + error_text(status));
        }
    }

    void close_session(std::size_t slot) {
        HostFilter* filter = reference_in_slot(slot);
        if (filter == nullptr) {
            return;
        }
        CallStatus status{};
        lib_.close_session_(filter->handle, &status);
        reference_given_back(filter);
        if (status.code != 0) {
            fail("close_session failed: " + error_text(status));
        }
    }

    // Calls the library must refuse with a lowered error and survive.
    void refused_calls(std::size_t slot, std::mt19937_64& random) {
        if (random() % 2 == 0) {
            // An unsupported rate (variant 2) or frame duration (variant 3).
            const bool bad_rate = random() % 2 == 0;
            const Config bad{kNoiseCancellation, bad_rate ? 22050u : 16000u, std::uint8_t(bad_rate ? 10 : 25)};
            const std::int32_t expected_variant = bad_rate ? 2 : 3;
            CallStatus status{};
            const std::uint64_t handle =
                lib_.new_(lib_.buffer(settings_bytes(bad.mode, bad.rate, bad.duration, 50.0f)), &status);
            if (status.code != 1 || handle != 0 || read_filter_error(error_text(status)).variant != expected_variant) {
                fail("unsupported settings (" + bad.name() + ") were not refused with variant " +
                     std::to_string(expected_variant));
            }
            return;
        }
        HostFilter* filter = reference_in_slot(slot);
        if (filter == nullptr) {
            return;
        }
        std::vector<std::int16_t> input(filter->config.frame()), output(filter->config.frame() + 1);
        CallStatus status{};
        lib_.process_(filter->handle, lib_.buffer(samples_bytes(input.data(), input.size())),
                      lib_.buffer(samples_bytes(output.data(), output.size())), &status);
        reference_given_back(filter);
        if (status.code != 1 || read_filter_error(error_text(status)).variant != 4) {
            fail("mismatched buffer lengths were not refused as FrameSizeMismatch");
        }
    }

    // A fresh filter fed the fixed input gives the output of the quiet run.
    void deterministic_run(std::mt19937_64& random) {
        const std::size_t which = random() % reference_configs_.size();
        const Config& config = reference_configs_[which];
        const std::vector<std::int16_t> output = clean_reference_input(config);
        counters_.deterministic_runs.fetch_add(1);
        const std::vector<std::int16_t>& expected = reference_outputs_[which];
        if (!output.empty() && output != expected) {
            std::size_t differing = 0;
            std::size_t first = output.size();
            int largest = 0;
            for (std::size_t i = 0; i < output.size(); ++i) {
                if (output[i] != expected[i]) {
                    ++differing;
                    first = std::min(first, i);
                    largest = std::max(largest, std::abs(int(output[i]) - int(expected[i])));
                }
            }
            fail("a fresh filter (" + config.name() + ") cleaned the fixed input differently under load: " +
                 std::to_string(differing) + " of " + std::to_string(output.size()) + " samples, from sample " +
                 std::to_string(first) + ", by up to " + std::to_string(largest));
        }
    }

    // A few buffers of assorted lengths in a row on one reference each.
    void process_slot(std::size_t slot, std::mt19937_64& random) {
        for (std::uint64_t buffers = 1 + random() % 6; buffers > 0; --buffers) {
            HostFilter* filter = reference_in_slot(slot);
            if (filter == nullptr) {
                return;
            }
            const std::size_t frame = filter->config.frame();
            const std::size_t lengths[] = {
                frame, frame, 2 * frame, frame / 2, frame + frame / 3, 1 + random() % (3 * frame)};
            const std::size_t length = lengths[random() % std::size(lengths)];
            process_counted(*filter, length, random);
        }
    }

    // Processes length samples on a reference of the caller's, counting the
    // engine frames and the audio they make up.
    void process_counted(HostFilter& filter, std::size_t length, std::mt19937_64& random) {
        const std::vector<std::int16_t> input = noisy_tone(length, filter.config.rate, random());
        std::vector<std::int16_t> output(length);
        const std::size_t frame = filter.config.frame();
        const std::uint64_t before = filter.samples_in.fetch_add(length);
        counters_.frames.fetch_add((before + length) / frame - before / frame);
        counters_.audio_microseconds.fetch_add(length * 1000000 / filter.config.rate);
        process(filter, input, output, /*take_reference=*/false);
    }

    // Frees every filter the host holds; the engine stops with the last.
    void drop_everything() {
        std::vector<HostFilter*> held;
        {
            const std::lock_guard lock(slots_mutex_);
            for (HostFilter*& filter : slots_) {
                if (filter != nullptr) {
                    held.push_back(std::exchange(filter, nullptr));
                }
            }
            held.insert(held.end(), pool_.begin(), pool_.end());
            pool_.clear();
        }
        for (HostFilter* filter : held) {
            release(filter);
        }
        if (counters_.live_references.load() != 0 || counters_.live_filters.load() != 0) {
            fail("references left after freeing every filter: " + std::to_string(counters_.live_references.load()));
        }
    }

    void worker(std::size_t index, std::chrono::steady_clock::time_point end) {
        std::mt19937_64 random(0x5EED0000u + index);
        while (std::chrono::steady_clock::now() < end && failures_.load() == 0) {
            Operation operation = pick_operation(random);
            if (!gate_.enter(creates(operation))) {
                operation = Operation::Process;
                gate_.enter(false);
            }
            try {
                run_operation(operation, random);
            } catch (const std::exception& failure) {
                fail(std::string("host failure: ") + failure.what());
            }
            gate_.leave(creates(operation));
        }
    }

    // Now and then frees every filter while no other call runs: the engine
    // stops for certain, and the workers' next creation starts it again. It
    // waits for half the slots' worth of new filters in between, so that
    // slow builds still spend most of their time calling filters. However
    // slow the machine, the run has at least one such stop.
    void dropper(std::chrono::steady_clock::time_point end) {
        std::mt19937_64 random(0x5EED0000u);
        while (failures_.load() == 0) {
            const std::uint64_t created = counters_.filters_created.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 1200));
            while (counters_.filters_created.load() < created + kSlots / 2 && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (std::chrono::steady_clock::now() >= end) {
                break;
            }
            forced_stop(random);
        }
        if (failures_.load() == 0 && counters_.forced_stops.load() == 0) {
            forced_stop(random);
        }
    }

    // Frees every filter while no other call runs, after a filter in a slot
    // (made here when no slot holds one) has cleaned a frame: the stop and
    // the frames counted do not depend on how far the workers got.
    void forced_stop(std::mt19937_64& random) {
        gate_.close();
        HostFilter* filter = reference_in_slot(0);
        if (filter == nullptr) {
            create_into(0, random);
            filter = reference_in_slot(0);
        }
        if (filter != nullptr) {
            process_counted(*filter, filter->config.frame(), random);
            counters_.forced_stops.fetch_add(1);
        }
        drop_everything();
        gate_.open();
    }

    Library& lib_;
    std::vector<Config> reference_configs_;
    std::vector<std::vector<std::int16_t>> reference_outputs_;
    Counters counters_;
    Gate gate_;
    std::mutex slots_mutex_;
    std::array<HostFilter*, kSlots> slots_{};
    std::vector<HostFilter*> pool_;
    std::atomic<std::uint64_t> failures_{0};
    std::mutex failure_mutex_;
    std::string first_failure_;
};

TEST(Stress, EightThreadsCreateProcessCloneFreeAndRestartTheEngine) {
    Library lib;
    const std::vector<Config> reference_configs{{kNoiseCancellation, 16000, 10},
                                                {kNoiseCancellation, 44100, 15},
                                                {kVoiceIsolation, 8000, 20},
                                                {kVoiceIsolation, 48000, 32}};
    Stress stress(lib, reference_configs);
    std::vector<std::vector<std::int16_t>> reference_outputs;
    for (const Config& config : reference_configs) {
        reference_outputs.push_back(stress.clean_reference_input(config));
        ASSERT_EQ(stress.failures(), 0u) << stress.first_failure();
        ASSERT_TRUE(std::any_of(reference_outputs.back().begin(), reference_outputs.back().end(),
                                [](std::int16_t s) { return s != 0; }))
            << config.name() << " gives only silence";
    }
    stress.set_references(std::move(reference_outputs));

    const double seconds = stress_seconds();
    const auto start = std::chrono::steady_clock::now();
    stress.run(seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const Counters& counters = stress.counters();
    std::printf(
        "stress: %.1f s, %llu calls, %llu frames (%.1f s of audio), %llu filters created, %llu engine starts, %llu "
        "engine stops "
        "(%llu forced), %llu fixed-input runs\n",
        elapsed, static_cast<unsigned long long>(counters.calls.load()),
        static_cast<unsigned long long>(counters.frames.load()), counters.audio_microseconds.load() / 1e6,

        static_cast<unsigned long long>(counters.filters_created.load()),
        static_cast<unsigned long long>(counters.engine_starts.load()),
        static_cast<unsigned long long>(counters.engine_stops.load()),
        static_cast<unsigned long long>(counters.forced_stops.load()),
        static_cast<unsigned long long>(counters.deterministic_runs.load()));
    EXPECT_EQ(stress.failures(), 0u) << stress.first_failure();
    EXPECT_EQ(counters.live_references.load(), 0);
    EXPECT_EQ(counters.live_filters.load(), 0);
    EXPECT_EQ(counters.engine_starts.load(), counters.engine_stops.load());
    // At least one certain stop, and a start after a stop (the reference
    // runs alone start and stop the engine once per configuration).
    EXPECT_GE(counters.forced_stops.load(), 1u);
    EXPECT_GE(counters.engine_starts.load(), 2u);
    EXPECT_GT(counters.frames.load(), 0u);
}

}  // namespace
}  // namespace orvane_host
