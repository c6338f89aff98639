/*
 * A lock word that sleeps on the atomic when contended, and a Guard that holds it for one call
 * unless the lock is poisoned.
 */
#include "plugin-murmo-ffi/ObjectLock.h"

#include <stdexcept>

namespace orvane {

void ObjectLock::lock() noexcept {
    std::uint32_t state = 0;
    if (state_.compare_exchange_strong(state, 1, std::memory_order_acquire)) {
        return;
    }
    if (state != 2) {
        // Storing 2 makes the holder's unlock wake a waiter; getting 0 back means the lock was
        // free and is now held.
        state = state_.exchange(2, std::memory_order_acquire);
    }
    while (state != 0) {
        state_.wait(2, std::memory_order_relaxed);
        state = state_.exchange(2, std::memory_order_acquire);
    }
}

void ObjectLock::unlock() noexcept {
    if (state_.exchange(0, std::memory_order_release) == 2) {
        state_.notify_one();
    }
}

ObjectLock::Guard::Guard(ObjectLock& lock) : lock_(lock) {
    lock_.lock();
    if (lock_.poisoned_.load()) {
        // A throwing constructor skips the destructor, so the lock is released here.
        lock_.unlock();
        throw std::runtime_error("MurmoTarnFilter lock poisoned: an earlier call failed while holding it");
    }
}

ObjectLock::Guard::~Guard() { lock_.unlock(); }

}  // namespace orvane
