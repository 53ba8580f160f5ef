#include "fault.h"

#include <array>
#include <utility>

namespace veldrix::standin {

Fault Fault::respond(int status, std::string body, std::string content_type) {
    Fault fault = of(Action::Respond);
    fault.status = status;
    fault.body = std::move(body);
    fault.content_type = std::move(content_type);
    return fault;
}

Fault Fault::redirect(std::string location, int status) {
    Fault fault = of(Action::Redirect);
    fault.status = status;
    fault.location = std::move(location);
    return fault;
}

Fault Fault::cut_off(int status, std::string partial_body, bool stall) {
    Fault fault = of(Action::CutOff);
    fault.status = status;
    fault.body = std::move(partial_body);
    fault.stall = stall;
    return fault;
}

Fault Fault::of(Action action) {
    Fault fault;
    fault.action = action;
    return fault;
}

Fault fault_from_json(const Json& value) {
    static constexpr std::array<std::pair<std::string_view, Fault::Action>, 6> kActions{{
        {"serve", Fault::Action::Serve},
        {"drop", Fault::Action::Drop},
        {"hang", Fault::Action::Hang},
        {"respond", Fault::Action::Respond},
        {"cut_off", Fault::Action::CutOff},
        {"redirect", Fault::Action::Redirect},
    }};
    const std::string action = value.at("action").get<std::string>();
    Fault fault;
    bool known = false;
    for (const auto& [name, kind] : kActions) {
        if (name == action) {
            fault.action = kind;
            known = true;
        }
    }
    if (!known) {
        throw Json::other_error::create(501, "unknown fault action " + action, &value);
    }
    fault.delay = std::chrono::milliseconds(value.value("delay_ms", 0));
    fault.status = value.value("status", fault.action == Fault::Action::Redirect ? 302 : 200);
    fault.body = value.value("body", std::string());
    fault.content_type = value.value("content_type", fault.content_type);
    fault.location = value.value("location", std::string());
    fault.stall = value.value("stall", false);
    if (value.contains("times") && !value.at("times").is_null()) {
        fault.times = value.at("times").get<int>();
    }
    return fault;
}

}  // namespace veldrix::standin
