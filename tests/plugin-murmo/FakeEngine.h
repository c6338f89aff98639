#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A stand-in for the engine's six C functions, linked in their place. Its
// sessions copy each input frame to the output, negated.
namespace fake_engine {

struct State {
    int init_status = 0;
    int destroy_status = 0;
    bool create_fails = false;
    int process_status = 0;

    int init_calls = 0;
    std::u16string last_working_path;
    int destroy_calls = 0;
    bool running = false;
    std::set<std::uint64_t> open_sessions;
    std::uint64_t sessions_created = 0;
    std::vector<std::string> violations;
    std::vector<const void*> session_models;
    std::vector<float> levels;
    std::vector<std::vector<std::int16_t>> frames;
};

// The two containers the filter embeds, as this fake supplies them.
extern const std::uint8_t voice_isolation_bytes[4];
extern const std::uint8_t noise_cancellation_bytes[4];

// Resets everything; the engine must not be running.
void reset();
State& state();

}  // namespace fake_engine
