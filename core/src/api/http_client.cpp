/*
 * Sends HTTP requests through libcurl. Connections are kept in a pool shared across threads under
 * pool_mutex_. send checks the headers and the cancel token, takes a connection, builds the header
 * list and options, and drives a private multi handle in short polls so it can notice
 * cancellation. The on_header callback tracks the final response head, and every exit path returns
 * the connection to the pool, which resets its options. create runs libcurl's global init once
 * before any handle is made.
 */
#include "api/http_client.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <curl/curl.h>

#include "common/text.h"

namespace veldrix::api {
namespace {

// How long a waiting request sleeps before it looks at its cancel token again.
constexpr int kCancelCheckIntervalMs = 50;
// Idle connections kept for reuse; more are closed when their request ends.
constexpr std::size_t kMaxIdleConnections = 4;

void init_curl_once() {
    static std::once_flag once;
    // call_once runs the global init exactly once, even when several clients are created at the
    // same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lowers ASCII letters only, since header names are case-insensitive. For example, "LOCATION: /x"
// matches "location:".
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// What arrived of the response. Each response head (a redirect's, an interim 1xx's, the final
// one's) starts afresh, so at the end only the final response is left.
struct Transfer {
    // Parsed from the status line; it stays 0 until a status line arrives.
    long status = 0;
    bool head_has_location = false;
    bool final_head_complete = false;
    std::string body;
};

// Called once per header line, including the blank line that ends a head. Returning a count other
// than size * count would make libcurl abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer = Transfer{};
        const auto blank = line.find(' ');
        if (blank != std::string_view::npos) {
            const char* digits = line.data() + blank + 1;
            // For "HTTP/1.1 302 Found\r\n", the space is at index 8, and from_chars reads 302 and
            // stops at the next space.
            std::from_chars(digits, line.data() + line.size(), transfer.status);
        }
    } else if (starts_with_ignoring_case(line, "location:")) {
        transfer.head_has_location = true;
    } else if (line == "\r\n" || line == "\n") {
        // A 3xx with a Location is followed (or fails as too many or a refused redirect), so its
        // head is not the final one.
        const bool redirect =
            transfer.status >= 300 && transfer.status < 400 && transfer.head_has_location;
        // For example, a 100 head is not final, a 302 with Location is not final, and a 302
        // without Location or a 200 is final.
        transfer.final_head_complete = transfer.status >= 200 && !redirect;
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    // Whatever earlier responses appended is cleared when the next status line resets the
    // Transfer.
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

}  // namespace

// Pairs one multi handle with one easy handle. The multi lets send wait in short polls, and the
// easy keeps its open connections across curl_easy_reset.
struct HttpClient::Connection {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
};

void HttpClient::ConnectionDeleter::operator()(Connection* connection) const {
    // Either handle may be null when take_connection failed partway through creating it.
    if (connection->easy != nullptr) {
        curl_easy_cleanup(connection->easy);
    }
    if (connection->multi != nullptr) {
        curl_multi_cleanup(connection->multi);
    }
    delete connection;
}

HttpClient::HttpClient(std::string user_agent) : user_agent_(std::move(user_agent)) {}

HttpClient::~HttpClient() = default;

Result<std::shared_ptr<HttpClient>, TransportError> HttpClient::create(std::string user_agent) {
    init_curl_once();
    std::shared_ptr<HttpClient> client(new HttpClient(std::move(user_agent)));
    // Building one connection up front proves that libcurl can serve requests at all.
    auto first = client->take_connection();
    if (!first) {
        return fail(std::move(first).error());
    }
    client->return_connection(std::move(first).value());
    return client;
}

Result<HttpClient::ConnectionPtr, TransportError> HttpClient::take_connection() {
    {
        std::lock_guard lock(pool_mutex_);
        // Reuse is last-in, first-out, so the most recently used connection, whose socket is most
        // likely still open, goes out first.
        if (!idle_.empty()) {
            ConnectionPtr connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    ConnectionPtr connection(new Connection);
    connection->multi = curl_multi_init();
    connection->easy = curl_easy_init();
    if (connection->multi == nullptr || connection->easy == nullptr) {
        // The partly built connection is released by ConnectionDeleter, which skips null handles.
        return fail(TransportError{"libcurl could not create a transfer handle"});
    }
    return connection;
}

void HttpClient::return_connection(ConnectionPtr connection) {
    // The reset clears the previous request's options, including pointers to its destroyed
    // Transfer and header list, but keeps live connections. A connection beyond the four idle ones
    // is destroyed when the parameter goes out of scope.
    curl_easy_reset(connection->easy);
    std::lock_guard lock(pool_mutex_);
    if (idle_.size() < kMaxIdleConnections) {
        idle_.push_back(std::move(connection));
    }
}

Result<HttpResponse, TransportError> HttpClient::send(const HttpRequest& request,
                                                      const RequestOptions& options) {
    // Headers are checked before a connection is taken, so a rejected request costs nothing.
    for (const auto& [name, value] : request.headers) {
        if (text::holds_control_character(name)) {
            return fail(
                TransportError{"a header name holds a control character; nothing was sent"});
        }
        if (text::holds_control_character(value)) {
            return fail(TransportError{"the value of the header " + name +
                                       " holds a control character; nothing was sent"});
        }
    }
    if (options.cancel && options.cancel->cancelled()) {
        return fail(TransportError{"request abandoned by the caller"});
    }

    auto taken = take_connection();
    if (!taken) {
        return fail(std::move(taken).error());
    }
    ConnectionPtr connection = std::move(taken).value();
    CURL* easy = connection->easy;

    Slist header_list;
    auto append_header = [&header_list](const std::string& line) {
        // curl_slist_append returns the list head, or null on failure. The old pointer is released
        // first so that reset does not free the list it is re-adopting, and on failure the old
        // list stays owned.
        curl_slist* appended = curl_slist_append(header_list.get(), line.c_str());
        if (appended != nullptr) {
            (void)header_list.release();
            header_list.reset(appended);
        }
        return appended != nullptr;
    };
    bool headers_built = true;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        headers_built &= append_header(value.empty() ? name + ";" : name + ": " + value);
    }
    if (request.method == HttpMethod::Post) {
        // An empty "Content-Type:" removes libcurl's default form type for a POST without a body.
        headers_built &=
            append_header(request.json_body ? "Content-Type: application/json" : "Content-Type:");
        // No "Expect: 100-continue" round trip for larger bodies.
        headers_built &= append_header("Expect:");
    }
    if (!headers_built) {
        return_connection(std::move(connection));
        return fail(TransportError{"out of memory while building the request headers"});
    }

    // The caller's deadline is capped by kRequestDeadline and raised to at least 1 ms, because a
    // timeout of 0 means no timeout to libcurl.
    const auto deadline = std::min(options.deadline, kRequestDeadline);
    Transfer transfer;
    char error_text[CURL_ERROR_SIZE] = {};
    CURLcode setup = CURLE_OK;
    // After the first refused option, later ones are skipped, and the first error code is kept.
    auto set = [&setup, easy](CURLoption option, auto value) {
        if (setup == CURLE_OK) {
            setup = curl_easy_setopt(easy, option, value);
        }
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, error_text);
    set(CURLOPT_USERAGENT, user_agent_.c_str());
    set(CURLOPT_PROXY, "");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(deadline.count(), 1)));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_REDIR_PROTOCOLS_STR,
        request.redirect_schemes == RedirectSchemes::HttpsOnly ? "https" : "http,https");
    set(CURLOPT_UNRESTRICTED_AUTH, 0L);
    set(CURLOPT_HTTPHEADER, header_list.get());
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    if (request.method == HttpMethod::Post) {
        // POSTFIELDSIZE is set before COPYPOSTFIELDS so that libcurl copies exactly that many
        // bytes, which lets the temporary body die here.
        const std::string& body = request.json_body ? *request.json_body : std::string();
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    // The connection is returned even here, so every exit path gives it back to the pool.
    if (setup != CURLE_OK) {
        return_connection(std::move(connection));
        return fail(
            TransportError{std::string("libcurl refused a setting: ") + curl_easy_strerror(setup)});
    }

    CURLMcode multi_result = curl_multi_add_handle(connection->multi, easy);
    bool abandoned = false;
    int running = 1;
    // Each round performs available work, then checks for completion and cancellation, and then
    // waits up to 50 ms for activity. A request lasting 1 s therefore looks at its cancel token
    // about 20 times.
    while (multi_result == CURLM_OK) {
        multi_result = curl_multi_perform(connection->multi, &running);
        if (multi_result != CURLM_OK || running == 0) {
            break;
        }
        if (options.cancel && options.cancel->cancelled()) {
            abandoned = true;
            break;
        }
        multi_result =
            curl_multi_poll(connection->multi, nullptr, 0, kCancelCheckIntervalMs, nullptr);
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    // All queued messages are drained. result stays CURLE_OK when no completion message exists, as
    // after abandonment.
    while (CURLMsg* message = curl_multi_info_read(connection->multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
        }
    }
    long status = 0;
    // The status is read before the handle is removed and reset, which would discard it.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(connection->multi, easy);
    return_connection(std::move(connection));

    // Cancellation takes precedence over any other outcome.
    if (abandoned) {
        return fail(TransportError{"request abandoned by the caller"});
    }
    if (multi_result != CURLM_OK) {
        return fail(TransportError{curl_multi_strerror(multi_result)});
    }
    if (result == CURLE_OK) {
        return HttpResponse{static_cast<std::uint16_t>(status), std::move(transfer.body), true};
    }
    // A failure after the final head, such as a timeout mid-body, still reports the status, with
    // an empty body and body_complete false.
    if (transfer.final_head_complete) {
        return HttpResponse{static_cast<std::uint16_t>(transfer.status), {}, false};
    }
    // The error buffer's text is preferred because it is more specific than the generic code
    // description.
    return fail(TransportError{error_text[0] != '\0' ? std::string(error_text)
                                                     : std::string(curl_easy_strerror(result))});
}

}  // namespace veldrix::api
