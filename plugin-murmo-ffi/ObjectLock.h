#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

// An object's lock: a lock word (0 unlocked, 1 locked, 2 locked with
// waiters) and a poisoned flag that, once set, fails every later method.
class ObjectLock {
public:
    // Holds the lock for one method call. Throws std::runtime_error when the
    // lock is poisoned.
    class Guard {
    public:
        explicit Guard(ObjectLock& lock);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        // Poisons the lock for good: for a failure that leaves the object
        // unfit for further calls.
        void poison() noexcept { lock_.poisoned_.store(true); }

    private:
        ObjectLock& lock_;
    };

private:
    void lock() noexcept;
    void unlock() noexcept;

    std::atomic<std::uint32_t> state_{0};
    std::atomic<bool> poisoned_{false};
};

}  // namespace orvane
