#include "http/block_on.hpp"

#include <utility>

#include "http/loop_core.hpp"

namespace ventarol::http::detail {

// The part is taken before the task starts, so that its first request is queued for this
// thread and wakes no other.
DrivingWait::DrivingWait(std::shared_ptr<LoopCore> core)
    : core_(std::move(core)), driving_(core_->take_over()) {}

DrivingWait::~DrivingWait() = default;

// Everything happens under the lock, which wait() takes last before it returns: the object
// stays valid until raise() has finished.
void DrivingWait::raise() {
    std::lock_guard lock(mutex_);
    raised_flag_ = true;
    done_.store(true, std::memory_order_release);
    core_->wake_caller();
    raised_.notify_all();
}

void DrivingWait::wait() {
    if (std::exchange(driving_, false)) {
        core_->drive_until(done_);
    }
    std::unique_lock lock(mutex_);
    raised_.wait(lock, [this] { return raised_flag_; });
}

}  // namespace ventarol::http::detail
