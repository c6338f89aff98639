/*
 * Runs noise-cancellation sessions of the C API from several threads at once. Four threads each
 * process 30 frames on their own 16-bit session. Two threads repeatedly create and destroy float
 * and 16-bit sessions at 48 kHz. The main thread destroys a session while another thread is still
 * processing it. Failures are counted in an atomic rather than asserted inside the threads, and
 * after every join the engine must hold no streams.
 */
#include "sdk/MurmoApi.h"
#include "tests/sdk/ApiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace MURMO::TEST::Engine {
namespace {

using Concurrency = EngineFixture;

// Several threads each run their own session while others open and close
// sessions and one session is closed under its processing thread.
TEST_F(Concurrency, SessionsRunInParallelWithCreationAndDestruction) {
    const ModelInfo classic = blobModel(containers().classic);
    const ModelInfo df = blobModel(containers().deepFilterNet);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads use the classic model and even ones DeepFilterNet. At 16000 Hz and 10 ms
            // a frame is 160 samples, which matches the buffers below.
            const auto config = sessionConfig(t % 2 ? &classic : &df, 16000, 10);
            const uint64_t handle = murmoCreateNcInt16(&config);
            // Seeding by thread index gives each thread a different but reproducible signal.
            Signal signal(static_cast<unsigned>(t));
            std::vector<int16_t> out(160);
            NcFrameStats stats{};
            for (int i = 0; i < 30; ++i) {
                const auto in = signal.frame(160, 16000);
                if (murmoProcessNcInt16(handle, in.data(), in.size(), out.data(), out.size(), 80.0f, &stats) != 0) {
                    ++failures;
                }
            }
            if (murmoDestroyNc(handle) != 0) ++failures;
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            // 48000 Hz with 20 ms frames gives 960 samples per frame.
            const auto config = sessionConfig(&classic, 48000, 20);
            std::vector<int16_t> in(960, 50);
            std::vector<int16_t> out(960);
            for (int i = 0; i < 4; ++i) {
                // Only the 16-bit session is processed; the float one only exercises creation and
                // destruction alongside the others.
                const uint64_t handle = murmoCreateNcFloat(&config);
                const uint64_t shortHandle = murmoCreateNcInt16(&config);
                if (handle == 0 || shortHandle == 0) ++failures;
                if (murmoProcessNcInt16(shortHandle, in.data(), in.size(), out.data(), out.size(), 100, nullptr) != 0) {
                    ++failures;
                }
                if (murmoDestroyNc(handle) != 0 || murmoDestroyNc(shortHandle) != 0) ++failures;
            }
        });
    }

    // A session closed while its frames are being processed: processing
    // stops with status 2 once the handle is gone.
    const auto config = sessionConfig(&classic);
    // The default configuration is 32000 Hz and 10 ms, which is 320 samples per frame.
    const uint64_t doomed = murmoCreateNcInt16(&config);
    std::atomic<int> processed{0};
    std::thread processing([&] {
        std::vector<int16_t> in(320, 10);
        std::vector<int16_t> out(320);
        // The loop ends at the first nonzero status, which comes once the main thread's destroy
        // has removed the handle.
        while (murmoProcessNcInt16(doomed, in.data(), in.size(), out.data(), out.size(), 100, nullptr) == 0) {
            ++processed;
        }
    });
    while (processed.load() < 5) std::this_thread::yield();
    EXPECT_EQ(murmoDestroyNc(doomed), 0);
    processing.join();

    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Every session above has been destroyed, so the stream list must be empty; a stream left
    // behind by a race would show here.
    EXPECT_EQ(Murmo::AudioSdk::getZvoAdapter()->getSdk()->streamCount(), 0u);
}

}  // namespace
}  // namespace MURMO::TEST::Engine
