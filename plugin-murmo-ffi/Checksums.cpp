// The checksums the host's bindings were generated with, one per operation.
#include <cstdint>

#include "plugin-murmo-ffi/Export.h"
#include "plugin-murmo-ffi/orvane.h"

ORVANE_EXPORT std::uint16_t orvane_checksum_constructor_murmotarnfilter_new() noexcept { return 19863; }
ORVANE_EXPORT std::uint16_t orvane_checksum_method_murmotarnfilter_process() noexcept { return 33918; }
ORVANE_EXPORT std::uint16_t orvane_checksum_method_murmotarnfilter_set_noise_suppression_level() noexcept {
    return 55523;
}
ORVANE_EXPORT std::uint16_t orvane_checksum_method_murmotarnfilter_close_session() noexcept { return 13032; }
