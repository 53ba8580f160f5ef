#pragma once
// The page's own commands ("session", "connect", ...) as the shell hands them over. Shell
// operations ("plugin:...") never come here.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/json.h"
#include "common/result.h"

namespace veldrix::app {

// Answers one call: the command's JSON result (its keys reach the page in the order they were
// written) or its one error text. The first answer counts; callable from any thread.
using CommandReply = std::function<void(Result<json::Value, std::string>)>;

class PageCommands {
public:
    virtual ~PageCommands() = default;

    // Called on the GUI thread once per call. False when `name` is none of the program's commands;
    // the shell then answers the call itself. True means `reply` is now the command's to call.
    virtual bool dispatch(const std::string& name, const nlohmann::json& args,
                          CommandReply reply) = 0;
};

}  // namespace veldrix::app
