#pragma once
// A scripted misbehaviour of one endpoint of the stand-in.

#include <chrono>
#include <optional>
#include <string>

#include "account.h"

namespace veldrix::standin {

struct Fault {
    enum class Action {
        Serve,     // answer as usual (with `delay`: a late answer)
        Drop,      // close the connection without answering anything
        Hang,      // never answer; the connection closes when the fault is cleared or on stop
        Respond,   // answer `status` with `body` as `content_type`
        CutOff,    // send the head of `status` promising more than `body`, send `body`, then
                   // close the connection (or, with `stall`, keep it open without sending more)
        Redirect,  // answer `status` with the header Location: `location`
    };

    Action action = Action::Serve;
    std::chrono::milliseconds delay{0};  // waited before the action
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::string location;
    bool stall = false;
    // How many requests the fault applies to; none: until the faults are cleared.
    std::optional<int> times;

    static Fault respond(int status, std::string body,
                         std::string content_type = "application/json");
    static Fault redirect(std::string location, int status = 302);
    static Fault cut_off(int status, std::string partial_body, bool stall = false);
    static Fault of(Action action);
};

// The fault a control request describes:
//   {"action": "serve"|"drop"|"hang"|"respond"|"cut_off"|"redirect", "delay_ms": 0,
//    "status": 200, "body": "", "content_type": "application/json", "location": "",
//    "stall": false, "times": 1}
// Throws nlohmann::json::exception on a wrong shape.
Fault fault_from_json(const Json& value);

}  // namespace veldrix::standin
