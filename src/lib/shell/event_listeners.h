#pragma once
// The page's event subscriptions: each listen gives a new id; an event goes to the ids listening
// to its name at the moment it is emitted. Used on the GUI thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace veldrix::shell {

class EventListeners {
public:
    std::int64_t listen(const std::string& event);
    // Unknown ids and names are ignored.
    void unlisten(const std::string& event, std::int64_t id);
    std::vector<std::int64_t> listeners(const std::string& event) const;

private:
    std::int64_t next_id_ = 1;
    std::map<std::string, std::set<std::int64_t>> by_event_;
};

}  // namespace veldrix::shell
