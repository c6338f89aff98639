/*
 * Shared helpers for the engine API tests: a locked sink for the C log callback, builders for
 * model and session configurations, a reproducible test signal, and a fixture that starts and
 * stops the engine around each test. The fixture builds the containers, starts the engine with
 * LogCapture::callback at level 4, and then drains the log. Tests then call LogCapture::take to
 * read and clear only the messages their own calls produced.
 */
#pragma once

#include "sdk/MurmoApi.h"
#include "sdk/ZvoAdapter.h"
#include "tests/sdk/EngineTestContainers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace MURMO::TEST::Engine {

// Every message the engine logs through the C callback.
class LogCapture {
public:
    static void callback(const char* message, MurmoLogLevel level) {
        // Sessions on several threads can log at once, as the concurrency test does, so appending
        // and taking share one mutex.
        std::lock_guard<std::mutex> lock(mutex());
        log().push_back(std::to_string(level) + " " + message);
    }
    // The messages since the last call.
    static std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<std::string> taken;
        // Swapping with an empty vector leaves the shared log empty, so the next take returns only
        // newer messages.
        taken.swap(log());
        return taken;
    }

private:
    static std::mutex& mutex() {
        // Function-local statics are built on first use, and C++ makes that first initialization
        // thread-safe.
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
};

// A model given only by its bytes.
inline ModelInfo blobModel(const std::vector<std::uint8_t>& bytes) { return ModelInfo{nullptr, bytes.data(), bytes.size()}; }

inline NcSessionConfig sessionConfig(const ModelInfo* model, int rate = 32000, int ms = 10, int outputRate = 0,
                                     bool withStats = false, const ModelInfo* ringtone = nullptr) {
    // An outputRate of 0 means the output runs at the input rate: sessionConfig(&m) gives 32000 in
    // and 32000 out. The withStats flag is packed into a uint8_t.
    return NcSessionConfig{rate, ms, outputRate == 0 ? rate : outputRate, model, static_cast<uint8_t>(withStats),
                           ringtone};
}

// Speech-like test audio: a gliding tone with hiss, reproducible.
class Signal {
public:
    // The hiss is normal noise with mean 0 and standard deviation 400.
    explicit Signal(unsigned seed = 5, double amplitude = 6000.0) : engine(seed), hiss(0.0f, 400.0f), amplitude(amplitude) {}
    std::vector<int16_t> frame(std::size_t n, int rate) {
        std::vector<int16_t> out(n);
        for (auto& s : out) {
            // position keeps counting across calls, so consecutive frames continue one waveform
            // rather than restarting at t = 0.
            const double t = static_cast<double>(position++) / rate;
            const double v = amplitude * std::sin(2.0 * std::numbers::pi * (200.0 + 100.0 * std::sin(t)) * t) + hiss(engine);
            // Clamping to the int16 range before the cast keeps a peak of amplitude plus hiss from
            // wrapping around.
            s = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
        return out;
    }

private:
    std::uint64_t position = 0;
    std::mt19937 engine;
    std::normal_distribution<double> hiss;
    double amplitude;
};

// Starts the engine with the capturing callback at level 4 for each test
// and stops it afterwards.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Forces the one-time, process-wide container build before the engine starts.
        containers();
        ASSERT_EQ(murmoGlobalInit(u"", &LogCapture::callback, 4), 0);
        // Discards whatever startup logged, so each test asserts only on its own messages.
        LogCapture::take();
    }
    void TearDown() override {
        // Tests may stop the engine themselves, and a second stop returns status 2. The fixture
        // therefore stops it only while an SDK exists.
        if (Murmo::AudioSdk::getZvoAdapter()->getSdk()) {
            EXPECT_EQ(murmoGlobalDestroy(), 0);
        }
    }
};

}  // namespace MURMO::TEST::Engine
