#include "platform/reserved_memory.hpp"

#include <utility>

// The parts of ReservedMemory that do not depend on the OS; reserving, committing and freeing
// are in the OS folders.

namespace ventarol::platform {

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      committed_(std::exchange(other.committed_, 0)),
      read_only_(std::exchange(other.read_only_, false)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        reserved_ = std::exchange(other.reserved_, 0);
        committed_ = std::exchange(other.committed_, 0);
        read_only_ = std::exchange(other.read_only_, false);
    }
    return *this;
}

ReservedMemory::~ReservedMemory() {
    release();
}

void ReservedMemory::release() noexcept {
    if (base_ != nullptr) {
        free_range(base_, reserved_);
        base_ = nullptr;
        reserved_ = 0;
        committed_ = 0;
        read_only_ = false;
    }
}

}  // namespace ventarol::platform
