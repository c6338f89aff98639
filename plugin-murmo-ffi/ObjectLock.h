#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

// An object's lock: a lock word (0 unlocked, 1 locked, 2 locked with
// waiters) and a poisoned flag that a failure inside a locked method sets
// for good.
class ObjectLock {
public:
    // Holds the lock for one method call. Throws std::runtime_error when the
    // lock is poisoned; a failure that unwinds past the guard poisons it.
    class Guard {
    public:
        explicit Guard(ObjectLock& lock);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        ObjectLock& lock_;
        int uncaught_at_entry_;
    };

private:
    void lock() noexcept;
    void unlock() noexcept;

    std::atomic<std::uint32_t> state_{0};
    std::atomic<bool> poisoned_{false};
};

}  // namespace orvane
