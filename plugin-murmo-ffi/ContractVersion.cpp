#include "plugin-murmo-ffi/Export.h"
#include "plugin-murmo-ffi/orvane.h"

#include <cstdint>

// The interface contract the host's generated bindings must have been made for.
ORVANE_EXPORT std::uint32_t orvane_contract_version() noexcept { return 30; }
