// libresample's converters, computed once per ratio and handed out as copies.
// A new converter's filter table depends only on its quality and factors, and
// computing it is most of what building a processor costs, while copying it
// is cheap. So a fuzz target linking this file answers every resample_open
// with resample_dup of a fresh converter it keeps for those arguments; the
// engine's calls reach this definition before libresample's. A few of the
// latest argument sets are kept, as the input chooses the rates.
#include <dlfcn.h>
#include <libresample.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <tuple>

namespace {

constexpr std::size_t kKept = 8;

struct Fresh {
    std::tuple<int, double, double> arguments;
    void* converter;
};

using Open = void* (*)(int, double, double);

}  // namespace

extern "C" void* resample_open(int highQuality, double minFactor, double maxFactor) {
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "resample_open"));
    static std::mutex mutex;
    // Never destroyed, so that the kept converters stay reachable at exit.
    static auto& kept = *new std::deque<Fresh>;
    const std::tuple arguments(highQuality, minFactor, maxFactor);
    const std::lock_guard lock(mutex);
    for (const Fresh& fresh : kept) {
        if (fresh.arguments == arguments) {
            return resample_dup(fresh.converter);
        }
    }
    void* converter = open(highQuality, minFactor, maxFactor);
    if (converter == nullptr) {
        return nullptr;
    }
    if (kept.size() == kKept) {
        resample_close(kept.front().converter);
        kept.pop_front();
    }
    kept.push_back({arguments, converter});
    return resample_dup(converter);
}
