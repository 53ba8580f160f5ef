#include "task_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace veldrix::commands {

namespace {

// How long a worker without work waits for the next task before it ends.
constexpr std::chrono::seconds kIdleWorkerLifetime{60};

}  // namespace

struct TaskPool::Shared {
    std::mutex mutex;
    std::condition_variable work_arrived;
    std::deque<std::function<void()>> queue;
    std::size_t idle = 0;

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            const bool woken =
                work_arrived.wait_for(lock, kIdleWorkerLifetime, [this] { return !queue.empty(); });
            --idle;
            if (!woken) {
                return;
            }
            auto task = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            try {
                task();
            } catch (...) {
            }
            task = nullptr;
            lock.lock();
        }
    }
};

TaskPool::TaskPool() : shared_(std::make_shared<Shared>()) {}

TaskPool::~TaskPool() = default;

void TaskPool::spawn(std::function<void()> task) {
    std::unique_lock lock(shared_->mutex);
    // Every queued task needs an idle worker of its own, or it might wait behind a blocked one.
    const bool worker_free = shared_->idle > shared_->queue.size();
    if (worker_free) {
        shared_->queue.push_back(std::move(task));
        lock.unlock();
        shared_->work_arrived.notify_one();
        return;
    }
    shared_->queue.push_back(std::move(task));
    try {
        std::thread([shared = shared_] { shared->work(); }).detach();
    } catch (...) {
        shared_->queue.pop_back();
        throw;
    }
}

}  // namespace veldrix::commands
