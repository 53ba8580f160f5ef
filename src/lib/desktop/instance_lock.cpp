#include "instance_lock.h"

#include <utility>

namespace veldrix::desktop {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : file_(std::exchange(other.file_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    release();
}

}  // namespace veldrix::desktop
