#pragma once

// Marks a symbol of the library's exported interface. Everything else is
// hidden, and the linker version script keeps it that way.
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))
