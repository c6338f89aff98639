#pragma once

// How far a filter's output lags its input, measured on a filter of its own.
#include <cstddef>
#include <cstdint>

#include "host/OrvaneHost.h"

// The lag in whole samples of a filter with these settings: a burst of noise
// goes through a new filter at level 0, which passes the signal through, and
// the lag is where the output correlates best with the burst, rounded down
// unless within a quarter of a sample of the next whole one. Throws
// orvane_host::CallFailed when the library refuses the settings.
std::size_t measure_filter_delay(const orvane_host::Exports& exports, std::uint32_t mode, std::uint32_t rate,
                                 std::uint8_t frame_ms);
