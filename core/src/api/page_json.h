#pragma once
// The records as the page receives them: objects with every key of the record in field order,
// nested records written whole and an absent optional value as null. The page gets
// json::write_compact of these values.

#include "api/records.h"
#include "common/json.h"

namespace veldrix::api {

// The result of the `status` command.
json::Value serialize_status(const StatusResponse& status);
// The result of `check_update` when a newer release is offered.
json::Value serialize_release(const Release& release);

}  // namespace veldrix::api
