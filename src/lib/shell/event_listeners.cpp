#include "event_listeners.h"

namespace veldrix::shell {

std::int64_t EventListeners::listen(const std::string& event) {
    const std::int64_t id = next_id_++;
    by_event_[event].insert(id);
    return id;
}

void EventListeners::unlisten(const std::string& event, std::int64_t id) {
    auto found = by_event_.find(event);
    if (found == by_event_.end()) {
        return;
    }
    found->second.erase(id);
    if (found->second.empty()) {
        by_event_.erase(found);
    }
}

std::vector<std::int64_t> EventListeners::listeners(const std::string& event) const {
    auto found = by_event_.find(event);
    if (found == by_event_.end()) {
        return {};
    }
    return {found->second.begin(), found->second.end()};
}

}  // namespace veldrix::shell
