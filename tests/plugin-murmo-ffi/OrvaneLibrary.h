#pragma once

// A host of the built library: loads it with dlopen and reaches it only
// through its exported symbols. The library stays mapped after dlclose, as
// the engine's process-wide tables live until the process ends.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/OrvaneHost.h"

namespace orvane_host {

class Library : public Exports {
public:
    Library() : Library(dlopen(ORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { dlclose(handle_); }

    void* symbol(const char* name) const { return dlsym(handle_, name); }

    ByteBuffer buffer(std::string_view bytes) const { return argument(*this, bytes); }

    // Reads and frees a status's error buffer and sets the status back to zero.
    std::string take_error(CallStatus& status) const { return orvane_host::take_error(*this, status); }

private:
    explicit Library(void* handle) : Exports(opened(handle)), handle_(handle) {}

    static Exports opened(void* handle) {
        if (handle == nullptr) {
            throw std::runtime_error(dlerror());
        }
        return loaded_exports(handle);
    }

    void* handle_;
};

}  // namespace orvane_host
