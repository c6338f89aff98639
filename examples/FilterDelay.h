#pragma once

// How far a filter's output lags its input, measured on a filter of its own.
#include <cstddef>
#include <cstdint>

#include "host/OrvaneHost.h"

// The lag in samples, rounded to the nearest one, of a filter with these
// settings: a burst of noise goes through a new filter at level 0, which
// passes the signal through, and the lag is where the output correlates best
// with the burst. Throws orvane_host::CallFailed when the library refuses
// the settings.
std::size_t measure_filter_delay(const orvane_host::Exports& exports, std::uint32_t mode, std::uint32_t rate,
                                 std::uint8_t frame_ms);
