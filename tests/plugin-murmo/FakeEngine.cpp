/*
 * Implements the engine's C entry points over one process-wide State that tests both read and
 * steer. The status and failure fields choose what each call returns, and a call with unexpected
 * arguments or in the wrong order appends a text to violations instead of failing. Global init and
 * destroy toggle running; a session is a numbered handle kept in open_sessions from create to
 * destroy; each processed frame records its level and input and, on success, writes the input
 * negated. reset replaces the whole State, so tests call it before each case.
 */
#include "tests/plugin-murmo/FakeEngine.h"

#include "plugin-murmo/EmbeddedModels.h"
#include "sdk/MurmoApi.h"

namespace fake_engine {

// Tests match session_models against these arrays' addresses, so only their identity matters; they
// are nonempty because create treats a blobSize of 0 as a violation.
const std::uint8_t voice_isolation_bytes[4] = {'V', 'I', 0, 1};
const std::uint8_t noise_cancellation_bytes[4] = {'N', 'C', 0, 2};

// A function-local static: built on first use and shared by every test in the process, which is
// why each test must reset it.
State& state() {
    static State instance;
    return instance;
}

// Assigning a fresh State drops counters, open sessions and recorded frames and clears running
// without going through murmoGlobalDestroy.
void reset() { state() = State(); }

}  // namespace fake_engine

namespace plugins_murmo {

// Both containers point at the arrays above, so a session's model can be told apart by address
// alone.
ModelBytes voice_isolation_container() { return {fake_engine::voice_isolation_bytes, 4}; }
ModelBytes noise_cancellation_container() { return {fake_engine::noise_cancellation_bytes, 4}; }

}  // namespace plugins_murmo

using fake_engine::state;

// Arguments are checked first: a null path or a level other than 5 returns 3 without recording the
// path. A start while running returns 2 and leaves running set. Otherwise running becomes true
// only when init_status is 0, so a nonzero init_status is returned with the engine still stopped.
extern "C" int murmoGlobalInit(const char16_t* workingPath, MurmoLogCallback, MurmoLogLevel level) {
    auto& s = state();
    ++s.init_calls;
    if (workingPath == nullptr || level != 5) {
        s.violations.push_back("unexpected start arguments");
        return 3;
    }
    s.last_working_path = workingPath;
    if (s.running) {
        s.violations.push_back("started twice");
        return 2;
    }
    if (s.init_status == 0) {
        s.running = true;
    }
    return s.init_status;
}

// running is cleared and destroy_status returned even when that status is nonzero, so a failed
// stop still leaves the engine stopped and the next start succeeds.
extern "C" int murmoGlobalDestroy() {
    auto& s = state();
    ++s.destroy_calls;
    if (!s.running) {
        s.violations.push_back("stopped while not running");
    }
    if (!s.open_sessions.empty()) {
        s.violations.push_back("stopped with open sessions");
    }
    s.running = false;
    return s.destroy_status;
}

namespace {

// Configuration checks only record violations; the session is still made. The model pointer is
// recorded before create_fails is tested, so a refused creation still shows which container was
// asked for. Handles start at 1001 and count up per State: after reset the first create returns
// 1001, the second 1002.
std::uint64_t create(const NcSessionConfig* config) {
    auto& s = state();
    if (!s.running) {
        s.violations.push_back("session created while stopped");
    }
    if (config == nullptr || config->ncModelInfo == nullptr || config->ncModelInfo->blob == nullptr ||
        config->ncModelInfo->blobSize == 0 || config->inputSampleRate != config->outputSampleRate ||
        config->withStats != 0 || config->ringtoneModelInfo != nullptr) {
        s.violations.push_back("unexpected session configuration");
    }
    s.session_models.push_back(config != nullptr && config->ncModelInfo != nullptr ? config->ncModelInfo->blob
                                                                                   : nullptr);
    if (s.create_fails) {
        return 0;
    }
    const std::uint64_t handle = 1000 + ++s.sessions_created;
    s.open_sessions.insert(handle);
    return handle;
}

}  // namespace

// Both sample formats share create, so they number sessions from one counter.
extern "C" uint64_t murmoCreateNcInt16(const NcSessionConfig* config) { return create(config); }
extern "C" uint64_t murmoCreateNcFloat(const NcSessionConfig* config) { return create(config); }

extern "C" int murmoDestroyNc(uint64_t handle) {
    auto& s = state();
    if (!s.running) {
        s.violations.push_back("session destroyed while stopped");
    }
    // Returns 0 only for a handle that was open; an unknown or already destroyed handle gives 2.
    return s.open_sessions.erase(handle) == 1 ? 0 : 2;
}

// The level and input frame are recorded before process_status is checked, so failing calls still
// appear in levels and frames, and a nonzero status returns before output is touched. On success
// an input of 5 comes out as -5.
extern "C" int murmoProcessNcInt16(uint64_t handle, const int16_t* input, size_t inputCount, int16_t* output,
                                   size_t outputCount, float level, NcFrameStats* stats) {
    auto& s = state();
    if (stats == nullptr || inputCount != outputCount || s.open_sessions.count(handle) == 0) {
        s.violations.push_back("unexpected process call");
    }
    s.levels.push_back(level);
    s.frames.emplace_back(input, input + inputCount);
    if (s.process_status != 0) {
        return s.process_status;
    }
    for (size_t i = 0; i < outputCount; ++i) {
        output[i] = static_cast<int16_t>(-input[i]);
    }
    return 0;
}
