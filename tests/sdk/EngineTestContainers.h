#pragma once

#include "tests/frame_processors/classic/ClassicContainer.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"
#include "tests/frame_processors/deepfilternet/DfTestContainer.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/support/RingtoneTestContainer.h"

#include <cstdint>
#include <vector>

namespace MURMO::TEST::Engine {

// The containers the engine tests run sessions on, built once per process.
struct Containers {
    std::vector<std::uint8_t> classic;         // small random networks, speech detector on
    std::vector<std::uint8_t> deepFilterNet;   // unit mask, pass-through deep filter
    std::vector<std::uint8_t> ringtoneAt;      // probability exactly at the sessions' threshold
    std::vector<std::uint8_t> ringtoneAbove;   // the next float above it
};

inline const Containers& containers() {
    static const Containers built = [] {
        Containers c;
        GRU::Random random(21);
        const auto cleaning = GRU::MiniModel::random(random, 8, Classic::kFeatures, 8, Classic::kBands);
        const auto speech = GRU::BlockModel::cell(random, 6, 90, 1, 3, 3);
        c.classic = Classic::packClassic(Classic::classicManifest(), Classic::classicFpJson().dump(),
                                         cleaning.file().bytes(), speech.file("0.0.6").bytes());
        c.deepFilterNet = Audio::NoiseCancellation::TEST::makeDfContainer(
            Audio::NoiseCancellation::TEST::shippedFpConfig(), "df_identity");
        c.ringtoneAt = Ringtone::container("ringtone_at_threshold");
        c.ringtoneAbove = Ringtone::container("ringtone_above_threshold");
        return c;
    }();
    return built;
}

}  // namespace MURMO::TEST::Engine
