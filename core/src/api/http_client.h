#pragma once
// The HTTP transport of the service client, on libcurl.
//
// Every request: HTTP/1.1, no proxy (the proxy environment variables are ignored), no cookie store,
// at most kMaxRedirects redirects, one total deadline from the name lookup to the last body byte.
// An Authorization header never follows a redirect to another host, and a request may be
// redirected only to the schemes it allows.
//
// Thread safety: one HttpClient serves any number of requests at the same time from any threads;
// each request takes a connection of its own from the client's pool and gives it back when done,
// so later requests reuse open connections.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace veldrix::api {

inline constexpr std::chrono::milliseconds kRequestDeadline{15'000};
inline constexpr long kMaxRedirects = 10;

// Lets a caller abandon a request that runs on another thread. The caller and the request share it;
// cancel() may be called from any thread at any moment, also before the request starts.
class CancelToken {
public:
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

struct RequestOptions {
    // The request's total deadline; a longer one than kRequestDeadline is cut to it.
    std::chrono::milliseconds deadline = kRequestDeadline;
    // When set and cancelled, the request stops within a fraction of a second and fails.
    std::shared_ptr<const CancelToken> cancel;
};

enum class HttpMethod { Get, Post };

// The schemes a redirect may lead to. A request to an https service never follows a redirect to
// plain http.
enum class RedirectSchemes { HttpsOnly, HttpOrHttps };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> json_body;  // sent as "application/json"
    RedirectSchemes redirect_schemes = RedirectSchemes::HttpsOnly;
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;
    // False when the body could not be read to its end (connection lost, deadline passed);
    // `body` is then empty.
    bool body_complete = true;
};

struct TransportError {
    std::string message;  // never holds a header value
};

class HttpClient {
public:
    static Result<std::shared_ptr<HttpClient>, TransportError> create(std::string user_agent);

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    // Fails before anything is sent when a header name or value holds a control character.
    // A failure before the final response head arrived is a TransportError; a failure after it
    // gives the response with an incomplete body.
    Result<HttpResponse, TransportError> send(const HttpRequest& request,
                                              const RequestOptions& options);

private:
    struct Connection;
    struct ConnectionDeleter {
        void operator()(Connection* connection) const;
    };
    using ConnectionPtr = std::unique_ptr<Connection, ConnectionDeleter>;

    explicit HttpClient(std::string user_agent);
    Result<ConnectionPtr, TransportError> take_connection();
    void return_connection(ConnectionPtr connection);

    std::string user_agent_;
    std::mutex pool_mutex_;
    std::vector<ConnectionPtr> idle_;
};

}  // namespace veldrix::api
