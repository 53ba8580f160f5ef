#pragma once
// A stand-in of the service on loopback and a signed-in client of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/api_client.h"
#include "service_standin.h"

namespace veldrix::api::testing {

inline std::unique_ptr<standin::ServiceStandin> start_standin() {
    auto started = standin::ServiceStandin::start();
    if (!started) {
        ADD_FAILURE() << started.error();
        return nullptr;
    }
    return std::move(started).value();
}

inline ApiClient client_for(const std::string& base, std::optional<std::string> token,
                            std::optional<std::string> app_version = "1.0.14") {
    auto created = ApiClient::create(base);
    EXPECT_TRUE(created.ok());
    ApiClient client = std::move(created).value().with_token(std::move(token));
    client.set_app_version(std::move(app_version));
    return client;
}

// The name of an error's kind, for tables.
inline std::string kind_name(const ApiError& error) {
    static const char* const kNames[] = {"Network", "Unauthorized", "Rejected", "Server", "Decode"};
    return kNames[error.kind.index()];
}

class StandinTest : public ::testing::Test {
protected:
    std::unique_ptr<standin::ServiceStandin> standin = start_standin();
    std::string token = standin->issue_token();
    // Declared after the stand-in, so that its connections close before the stand-in stops.
    ApiClient client = client_for(standin->base_url(), token);

    std::vector<standin::RecordedRequest> requests_to(const std::string& path) const {
        std::vector<standin::RecordedRequest> found;
        for (auto& request : standin->requests()) {
            if (request.path == path) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }
};

}  // namespace veldrix::api::testing
