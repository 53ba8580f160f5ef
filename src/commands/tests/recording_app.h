#pragma once
// An application handle for tests: records the events, notifications and window requests, and
// lets a test wait for an event that a worker emits.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.h"

namespace veldrix::commands {

class RecordingApp final : public app::AppHandle {
public:
    struct Event {
        std::string name;
        json::Value payload;
        friend bool operator==(const Event&, const Event&) = default;
    };

    void emit_event(std::string name, json::Value payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::move(name), std::move(payload)});
        changed_.notify_all();
    }
    void show_main_window() override {
        std::lock_guard lock(mutex_);
        ++windows_shown_;
    }
    void show_notification(std::string title, std::string body) override {
        std::lock_guard lock(mutex_);
        notifications_.emplace_back(std::move(title), std::move(body));
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::pair<std::string, std::string>> notifications() const {
        std::lock_guard lock(mutex_);
        return notifications_;
    }
    int windows_shown() const {
        std::lock_guard lock(mutex_);
        return windows_shown_;
    }
    // Waits until `count` events have been emitted; false after the time limit.
    bool wait_for_events(std::size_t count,
                         std::chrono::seconds limit = std::chrono::seconds(20)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<std::pair<std::string, std::string>> notifications_;
    int windows_shown_ = 0;
};

}  // namespace veldrix::commands
