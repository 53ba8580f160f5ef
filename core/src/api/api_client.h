#pragma once
// The client of the service's HTTP API: one blocking operation per endpoint, each a single attempt
// with no retry and no logging.
//
// Every request is made by build_request (the application headers) and sent by send_and_read (the
// HTTP status and body become a JSON value, no value, or an ApiError).
//
// Threads: the operations block until the answer is read, so callers run them on worker threads.
// They are const and may run at the same time on one client or on its copies; a copy shares the
// HTTP client and its open connections. with_token and set_app_version change the client and must
// not run while another thread uses the same object.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_error.h"
#include "api/http_client.h"
#include "api/records.h"
#include "common/json.h"
#include "common/result.h"

namespace veldrix::api {

inline constexpr std::string_view kStatusPath = "/api/dns/app/status/";
inline constexpr std::string_view kConnectPath = "/api/dns/app/connect/";
inline constexpr std::string_view kExchangePath = "/api/dns/app/auth-code/exchange/";
inline constexpr std::string_view kAppPingPath = "/api/dns/app/ping/";
inline constexpr std::string_view kLogoutPath = "/api/dns/app/logout/";
inline constexpr std::string_view kLatestReleasePath = "/api/dns/app/releases/latest/";
inline constexpr std::string_view kPingPath = "/api/ping";

// The body of the sign-in code exchange; every field is always sent.
struct ExchangeRequest {
    std::string code;
    std::string code_verifier;
    std::string device_id;
    std::string device_name;
    std::string app_version;
};

// A request ready to send: built by build_request, or on the HTTP client directly for ping.
struct Request {
    std::shared_ptr<HttpClient> http;
    HttpRequest message;
};

class ApiClient {
public:
    // The base must be an absolute http or https URL; the HTTP client is built here.
    static Result<ApiClient, ApiError> create(std::string_view base_url);

    ApiClient with_token(std::optional<std::string> token) &&;
    void set_app_version(std::optional<std::string> app_version);

    const std::string& base() const { return base_; }
    const std::optional<std::string>& token() const { return token_; }
    const std::optional<std::string>& app_version() const { return app_version_; }

    // The request with the application headers: X-App-Version and "Authorization: Token ..."
    // when the client has them.
    Result<Request, ApiError> build_request(HttpMethod method, std::string_view path) const;

    Result<StatusResponse, ApiError> status(const RequestOptions& options = {}) const;
    // `ip` is sent exactly as given, also when empty; `previous_ips` only when not empty.
    Result<ConnectResponse, ApiError> connect(const std::optional<std::string>& ip,
                                              const std::vector<std::string>& previous_ips,
                                              const RequestOptions& options = {}) const;
    Result<LoginResponse, ApiError> exchange_auth_code(const ExchangeRequest& request,
                                                       const RequestOptions& options = {}) const;
    // True only for an object whose "ok" is the JSON boolean true.
    Result<bool, ApiError> app_ping(const RequestOptions& options = {}) const;
    // Reachability without the application headers: true whenever the request succeeds.
    Result<bool, ApiError> ping(const RequestOptions& options = {}) const;
    Status<ApiError> logout(const RequestOptions& options = {}) const;
    // No release when the service answers without a value.
    Result<std::optional<Release>, ApiError> latest_release(
        const RequestOptions& options = {}) const;

private:
    ApiClient(std::string base, std::shared_ptr<HttpClient> http);
    // build_request with the body, then send_and_read.
    Result<std::optional<json::Value>, ApiError> call(HttpMethod method, std::string_view path,
                                                      std::optional<std::string> json_body,
                                                      const RequestOptions& options) const;

    std::string base_;
    std::optional<std::string> token_;
    std::optional<std::string> app_version_;
    std::shared_ptr<HttpClient> http_;
};

// "Veldrix/1.0.1 (Windows; <architecture>)", also sent by the installer download.
std::string user_agent();

// The URL that `path` (beginning with "/") resolves to against `base`; it replaces the base's path,
// query and fragment.
Result<std::string, ApiError> api_url(std::string_view base, std::string_view path);

// One attempt: the status and body become a value, no value (204, or a 2xx with a blank body), or
// an ApiError.
Result<std::optional<json::Value>, ApiError> send_and_read(const Request& request,
                                                           const RequestOptions& options = {});

}  // namespace veldrix::api
