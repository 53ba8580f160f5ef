/*
 * Turns each service operation into an HTTP exchange. create checks and normalizes the base URL
 * with libcurl's URL API and builds the shared HttpClient. Each operation then goes through call,
 * which uses build_request to resolve the path against the base and add the X-App-Version and
 * Authorization headers. send_and_read maps the status and body to a JSON value, no value, or an
 * ApiError, and read_answer decodes that value into the endpoint's record. ping skips
 * build_request so that it sends no application headers. with_token and set_app_version must be
 * applied before requests are sent, because the headers are read at build time.
 */
#include "api/api_client.h"

#include <utility>

#include <curl/curl.h>

#include "common/text.h"

namespace veldrix::api {
namespace {

// Owns a CURLU handle, so every early return from parse_url and api_url frees it.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Text handed out by curl_url_get must be released with curl_free rather than delete.
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Both URL parsing and transport failures are reported under the Network kind.
ApiError network(std::string message) {
    return ApiError{ApiError::Network{std::move(message)}};
}

ApiError url_error(CURLUcode code) {
    return network(std::string("invalid URL: ") + curl_url_strerror(code));
}

// The part is copied into a std::string before the owned libcurl text is freed at the end of
// scope.
Result<std::string, ApiError> url_part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (CURLUcode code = curl_url_get(url, part, &text, 0); code != CURLUE_OK) {
        return fail(url_error(code));
    }
    CurlText owned(text);
    return std::string(owned.get());
}

// An absolute URL.
Result<UrlHandle, ApiError> parse_url(std::string_view text) {
    // curl_url returns null only when it cannot allocate the handle.
    UrlHandle url(curl_url());
    if (!url) {
        return fail(network("out of memory while parsing a URL"));
    }
    // The view is copied into a std::string because curl_url_set needs a null-terminated string.
    if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0);
        code != CURLUE_OK) {
        return fail(url_error(code));
    }
    return url;
}

RedirectSchemes redirect_schemes_for(std::string_view base) {
    return base.rfind("http:", 0) == 0 ? RedirectSchemes::HttpOrHttps : RedirectSchemes::HttpsOnly;
}

// A record read from an answer; its failure is the answer's Decode error.
template <class Record>
Result<Record, ApiError> read_answer(std::optional<json::Value> value) {
    // When the answer carries no value (204 or a blank body), the decoder receives JSON null, and
    // the record's own decoding decides whether that is acceptable.
    static const json::Value kNoValue(nullptr);
    auto record = from_json<Record>(value ? *value : kNoValue);
    if (!record) {
        return fail(ApiError{ApiError::Decode{std::move(record).error().description}});
    }
    return std::move(record).value();
}

// An ip that is present is sent even when it is the empty string; an absent ip and an empty
// previous_ips list leave their keys out.
std::string connect_body(const std::optional<std::string>& ip,
                         const std::vector<std::string>& previous_ips) {
    json::Value body = json::Value::object();
    if (ip) {
        body["ip"] = *ip;
    }
    if (!previous_ips.empty()) {
        body["previous_ips"] = previous_ips;
    }
    return json::write_compact(body);
}

// All five keys are always present, even with empty strings.
std::string exchange_body(const ExchangeRequest& request) {
    json::Value body = json::Value::object();
    body["code"] = request.code;
    body["code_verifier"] = request.code_verifier;
    body["device_id"] = request.device_id;
    body["device_name"] = request.device_name;
    body["app_version"] = request.app_version;
    return json::write_compact(body);
}

// The "detail" string of an error answer; empty when the body is not an object holding one.
std::string detail_of(std::string_view body) {
    // Any parse failure, a non-object body, or a non-string detail yields "", which send_and_read
    // replaces with the default rejection text.
    auto parsed = json::parse_lenient(body);
    if (!parsed || !parsed->is_object()) {
        return {};
    }
    const auto found = parsed->find("detail");
    if (found == parsed->end() || !found->is_string()) {
        return {};
    }
    return found->get<std::string>();
}

}  // namespace

// The architecture is fixed at compile time, and an unlisted one stops the build. For example, an
// ARM64 build sends "Veldrix/1.0.1 (Windows; aarch64)".
std::string user_agent() {
#if defined(__x86_64__) || defined(_M_X64)
    constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr std::string_view architecture = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    constexpr std::string_view architecture = "x86";
#else
#error "name this processor architecture for the user agent"
#endif
    return "Veldrix/1.0.1 (Windows; " + std::string(architecture) + ")";
}

Result<std::string, ApiError> api_url(std::string_view base, std::string_view path) {
    auto url = parse_url(base);
    if (!url) {
        return fail(std::move(url).error());
    }
    // Setting a relative reference on a handle that holds a URL resolves it against that URL.
    if (CURLUcode code = curl_url_set(url->get(), CURLUPART_URL, std::string(path).c_str(), 0);
        code != CURLUE_OK) {
        return fail(url_error(code));
    }
    // Reading the whole URL back gives libcurl's normalized text.
    return url_part(url->get(), CURLUPART_URL);
}

ApiClient::ApiClient(std::string base, std::shared_ptr<HttpClient> http)
    : base_(std::move(base)), http_(std::move(http)) {}

Result<ApiClient, ApiError> ApiClient::create(std::string_view base_url) {
    auto url = parse_url(base_url);
    if (!url) {
        return fail(std::move(url).error());
    }
    // libcurl parses other schemes too, so the scheme is checked explicitly after parsing.
    auto scheme = url_part(url->get(), CURLUPART_SCHEME);
    if (!scheme) {
        return fail(std::move(scheme).error());
    }
    if (*scheme != "http" && *scheme != "https") {
        return fail(network("the service URL must use http or https, not " + *scheme));
    }
    // The stored base is libcurl's normalized form, not the caller's text.
    auto base = url_part(url->get(), CURLUPART_URL);
    if (!base) {
        return fail(std::move(base).error());
    }
    auto http = HttpClient::create(user_agent());
    if (!http) {
        // A failure to create the HTTP client becomes a Network error carrying its message.
        return fail(network(std::move(http).error().message));
    }
    return ApiClient(std::move(base).value(), std::move(http).value());
}

// The method is rvalue-qualified so it can chain on a freshly created client; the object it is
// called on is left moved-from.
ApiClient ApiClient::with_token(std::optional<std::string> token) && {
    token_ = std::move(token);
    return std::move(*this);
}

void ApiClient::set_app_version(std::optional<std::string> app_version) {
    app_version_ = std::move(app_version);
}

// The path is re-resolved against base_ on every call. The redirect policy follows the base's
// scheme, and X-App-Version is added before Authorization.
Result<Request, ApiError> ApiClient::build_request(HttpMethod method, std::string_view path) const {
    auto url = api_url(base_, path);
    if (!url) {
        return fail(std::move(url).error());
    }
    Request request{
        http_,
        HttpRequest{method, std::move(url).value(), {}, std::nullopt, redirect_schemes_for(base_)}};
    if (app_version_) {
        request.message.headers.emplace_back("X-App-Version", *app_version_);
    }
    if (token_) {
        request.message.headers.emplace_back("Authorization", "Token " + *token_);
    }
    return request;
}

// Status checks run in a fixed order: 204 before the 2xx range, and 401 before the 4xx range, so a
// 401 becomes Unauthorized rather than Rejected. Everything else outside 2xx and 4xx, such as an
// unfollowed 3xx or a 5xx, becomes Server with the repaired body.
Result<std::optional<json::Value>, ApiError> send_and_read(const Request& request,
                                                           const RequestOptions& options) {
    auto sent = request.http->send(request.message, options);
    if (!sent) {
        return fail(network(std::move(sent).error().message));
    }
    const HttpResponse& response = *sent;
    // A body that could not be read to its end counts as empty.
    const std::string body = response.body_complete ? text::repair_utf8(response.body) : "";
    const auto status = response.status;

    if (status == 204) {
        return std::optional<json::Value>();
    }
    if (status == 401) {
        return fail(ApiError{ApiError::Unauthorized{}});
    }
    if (status >= 200 && status <= 299) {
        // A 2xx whose body is only whitespace gives no value, just like a 204.
        if (text::trim(body).empty()) {
            return std::optional<json::Value>();
        }
        auto parsed = json::parse_lenient(body);
        if (!parsed) {
            return fail(ApiError{ApiError::Decode{std::move(parsed).error().description}});
        }
        return std::optional<json::Value>(std::move(parsed).value());
    }
    if (status >= 400 && status <= 499) {
        std::string detail = detail_of(body);
        // For example, a 403 with {"detail":"  "} trims to empty and gets kRejectedDefaultText.
        if (text::trim(detail).empty()) {
            return fail(ApiError{ApiError::Rejected{std::string(kRejectedDefaultText)}});
        }
        return fail(ApiError{ApiError::Rejected{std::move(detail)}});
    }
    return fail(ApiError{ApiError::Server{status, body}});
}

Result<std::optional<json::Value>, ApiError> ApiClient::call(HttpMethod method,
                                                             std::string_view path,
                                                             std::optional<std::string> json_body,
                                                             const RequestOptions& options) const {
    auto request = build_request(method, path);
    if (!request) {
        return fail(std::move(request).error());
    }
    // The body is attached after build_request. GET operations pass nullopt, and POST operations
    // without a body still go out as POST.
    request->message.json_body = std::move(json_body);
    return send_and_read(*request, options);
}

Result<StatusResponse, ApiError> ApiClient::status(const RequestOptions& options) const {
    auto value = call(HttpMethod::Get, kStatusPath, std::nullopt, options);
    if (!value) {
        return fail(std::move(value).error());
    }
    return read_answer<StatusResponse>(std::move(value).value());
}

// ip and previous_ips are encoded by connect_body; a 204 answer reaches read_answer as no value.
Result<ConnectResponse, ApiError> ApiClient::connect(const std::optional<std::string>& ip,
                                                     const std::vector<std::string>& previous_ips,
                                                     const RequestOptions& options) const {
    auto value = call(HttpMethod::Post, kConnectPath, connect_body(ip, previous_ips), options);
    if (!value) {
        return fail(std::move(value).error());
    }
    return read_answer<ConnectResponse>(std::move(value).value());
}

Result<LoginResponse, ApiError> ApiClient::exchange_auth_code(const ExchangeRequest& exchange,
                                                              const RequestOptions& options) const {
    auto value = call(HttpMethod::Post, kExchangePath, exchange_body(exchange), options);
    if (!value) {
        return fail(std::move(value).error());
    }
    return read_answer<LoginResponse>(std::move(value).value());
}

Result<bool, ApiError> ApiClient::app_ping(const RequestOptions& options) const {
    auto value = call(HttpMethod::Get, kAppPingPath, std::nullopt, options);
    if (!value) {
        return fail(std::move(value).error());
    }
    const std::optional<json::Value>& answer = *value;
    // A missing value, a non-object, a missing "ok", or a non-boolean "ok" all give false rather
    // than an error; only transport and status failures are errors.
    if (!answer || !answer->is_object()) {
        return false;
    }
    const auto ok = answer->find("ok");
    return ok != answer->end() && ok->is_boolean() && ok->get<bool>();
}

Result<bool, ApiError> ApiClient::ping(const RequestOptions& options) const {
    auto url = api_url(base_, kPingPath);
    if (!url) {
        return fail(std::move(url).error());
    }
    // Built by hand so that no X-App-Version or Authorization header is sent.
    const Request request{http_, HttpRequest{HttpMethod::Get,
                                             std::move(url).value(),
                                             {},
                                             std::nullopt,
                                             redirect_schemes_for(base_)}};
    // Any successful answer counts, but a 2xx body that is not JSON still fails as Decode.
    auto value = send_and_read(request, options);
    if (!value) {
        return fail(std::move(value).error());
    }
    return true;
}

// Any value the service returns is discarded; only the error matters.
Status<ApiError> ApiClient::logout(const RequestOptions& options) const {
    auto value = call(HttpMethod::Post, kLogoutPath, std::nullopt, options);
    if (!value) {
        return fail(std::move(value).error());
    }
    return {};
}

Result<std::optional<Release>, ApiError> ApiClient::latest_release(
    const RequestOptions& options) const {
    auto value = call(HttpMethod::Get, kLatestReleasePath, std::nullopt, options);
    if (!value) {
        return fail(std::move(value).error());
    }
    // A 204 or blank-bodied success means there is no release, and this is not treated as an
    // error.
    if (!value->has_value()) {
        return std::optional<Release>();
    }
    auto release = read_answer<Release>(std::move(value).value());
    if (!release) {
        return fail(std::move(release).error());
    }
    return std::optional<Release>(std::move(release).value());
}

}  // namespace veldrix::api
