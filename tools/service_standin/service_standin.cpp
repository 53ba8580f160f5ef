#include "service_standin.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/sha256.h"
#include "common/uuid.h"
#include "drop_connection.h"

namespace veldrix::standin {
namespace {

constexpr std::string_view kControlPrefix = "/__standin/";

// The HTTP server with a deeper queue of waiting connections than its fixed five, so that clients
// connecting all at once are not left to retry after a second.
class Server : public httplib::Server {
public:
    void deepen_listen_queue() { ::listen(svr_sock_, SOMAXCONN); }
};

constexpr const char* kJson = "application/json";

void answer_json(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), kJson);
}

void answer_detail(httplib::Response& response, int status, std::string_view detail) {
    answer_json(response, status, Json{{"detail", detail}});
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The S256 challenge of a PKCE verifier: unpadded base64url of its SHA-256 digest. Computed here
// on its own, so that the client's computation is checked against an independent one.
std::string s256_challenge(std::string_view verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest.data(), &digest_size, EVP_sha256(),
               nullptr);
    std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> encoded{};
    const int length =
        EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest_size));
    std::string text(reinterpret_cast<const char*>(encoded.data()),
                     static_cast<std::size_t>(length));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::find(text.begin(), text.end(), '='), text.end());
    return text;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The token of an "Authorization: Token ..." header.
std::optional<std::string> token_of(const httplib::Request& request) {
    constexpr std::string_view kScheme = "Token ";
    const std::string header = request.get_header_value("Authorization");
    if (header.rfind(kScheme, 0) != 0) {
        return std::nullopt;
    }
    return header.substr(kScheme.size());
}

bool is_ipv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

RecordedRequest record_of(const httplib::Request& request) {
    RecordedRequest recorded{request.method, request.path, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
        // The server adds these itself; they never came from the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT") {
            continue;
        }
        recorded.headers.emplace_back(name, value);
    }
    return recorded;
}

Json json_of(const RecordedRequest& request) {
    Json headers = Json::array();
    for (const auto& [name, value] : request.headers) {
        headers.push_back(Json::array({name, value}));
    }
    return Json{{"method", request.method},
                {"path", request.path},
                {"target", request.target},
                {"headers", std::move(headers)},
                {"body", request.body}};
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equal_ignoring_case(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

ServiceStandin::ServiceStandin()
    : server_(std::make_unique<Server>()),
      tls_server_(std::make_unique<httplib::SSLServer>(VELDRIX_STANDIN_CERT_FILE,
                                                       VELDRIX_STANDIN_KEY_FILE)) {}

namespace {

// Serves each connection on a thread of its own, so that requests held by a fault never keep the
// controls or other requests waiting, as a fixed pool of workers would once all of them hang.
// Bounded, so that runaway clients cannot exhaust the machine: beyond the bound, new connections
// wait to be accepted.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    static constexpr std::size_t kMaxConnections = 1024;

    void enqueue(std::function<void()> serve_connection) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ < kMaxConnections; });
        ++running_;
        std::thread([this, serve_connection = std::move(serve_connection)]() mutable {
            serve_connection();
            serve_connection = nullptr;
            std::lock_guard lock(mutex_);
            --running_;
            changed_.notify_all();
        }).detach();
    }

    // The server stopped accepting; waits for the connections it has.
    void shutdown() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t running_ = 0;
};

// Binds `server` to 127.0.0.1:`port` (0: any free port) and serves on a thread of its own once it
// runs; the port it got.
Result<int, std::string> serve_on(httplib::Server& server, int port, std::thread& listener) {
    server.new_task_queue = [] { return new ThreadPerConnection; };
    // A client keeps idle connections only briefly, so that stopping does not wait long for them.
    server.set_keep_alive_timeout(1);
    server.set_tcp_nodelay(true);
    // The library's default, SO_REUSEPORT, lets a second server listen on the same port, and the
    // kernel would split the connections between the two. SO_REUSEADDR alone still binds a port
    // whose earlier connections linger in TIME_WAIT.
    server.set_socket_options([](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (!server.is_valid()) {
        return fail(std::string("cannot set up the server (its TLS files?)"));
    }
    errno = 0;
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound < 0) {
        const int error = errno;
        if (error == EADDRINUSE) {
            return fail("127.0.0.1:" + std::to_string(port) +
                        " is already in use (another stand-in still running?)");
        }
        return fail("cannot listen on 127.0.0.1:" + std::to_string(port) +
                    (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    auto listening_ended = std::make_shared<std::atomic<bool>>(false);
    listener = std::thread([&server, listening_ended] {
        server.listen_after_bind();
        *listening_ended = true;
    });
    // stop() does nothing to a server that has not begun to listen, so a stand-in stopped at once
    // would never end.
    while (!server.is_running()) {
        if (*listening_ended) {
            return fail("cannot serve on 127.0.0.1:" + std::to_string(bound));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

}  // namespace

std::string ServiceStandin::certificate_authority_file() {
    return VELDRIX_STANDIN_CA_FILE;
}

Result<std::unique_ptr<ServiceStandin>, std::string> ServiceStandin::start(int port, int tls_port) {
    std::unique_ptr<ServiceStandin> standin(new ServiceStandin);
    const auto handler = [raw = standin.get()](const httplib::Request& request,
                                               httplib::Response& response) {
        raw->dispatch(request, response);
    };
    for (httplib::Server* server : {standin->server_.get(), standin->tls_server_.get()}) {
        server->Get(".*", handler);
        server->Post(".*", handler);
    }
    auto bound = serve_on(*standin->server_, port, standin->listener_);
    if (!bound) {
        return fail(std::move(bound).error());
    }
    static_cast<Server&>(*standin->server_).deepen_listen_queue();
    standin->port_ = *bound;
    auto tls_bound = serve_on(*standin->tls_server_, tls_port, standin->tls_listener_);
    if (!tls_bound) {
        return fail(std::move(tls_bound).error());
    }
    standin->tls_port_ = *tls_bound;
    return standin;
}

ServiceStandin::~ServiceStandin() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto* server : {server_.get(), tls_server_.get()}) {
        server->stop();
    }
    for (auto* listener : {&listener_, &tls_listener_}) {
        if (listener->joinable()) {
            listener->join();
        }
    }
}

std::string ServiceStandin::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string ServiceStandin::tls_base_url() const {
    return "https://127.0.0.1:" + std::to_string(tls_port_);
}

std::string ServiceStandin::installer_path(const std::string& version) {
    return "/downloads/Veldrix-" + version + ".exe";
}

void ServiceStandin::publish_release(const std::string& version, Installer installer) {
    Release release{version,
                    tls_base_url() + installer_path(version),
                    sha256_hex(installer.body),
                    "رفع اشکال‌ها و بهبود پایداری",
                    false,
                    "2026-01-01T00:00:00Z"};
    std::lock_guard lock(mutex_);
    account_.release = std::move(release);
    installers_[installer_path(version)] = std::move(installer);
}

Account ServiceStandin::account() const {
    std::lock_guard lock(mutex_);
    return account_;
}

void ServiceStandin::update_account(const std::function<void(Account&)>& change) {
    std::lock_guard lock(mutex_);
    change(account_);
}

std::string ServiceStandin::issue_token() {
    std::string token = uuid_v4_simple() + uuid_v4_simple();
    std::lock_guard lock(mutex_);
    tokens_.insert(token);
    return token;
}

void ServiceStandin::revoke_tokens() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

void ServiceStandin::set_fault(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[std::move(path)] = std::move(fault);
}

void ServiceStandin::clear_faults() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        ++fault_generation_;
    }
    wake_.notify_all();
}

std::vector<RecordedRequest> ServiceStandin::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ServiceStandin::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void ServiceStandin::reset() {
    clear_faults();
    std::lock_guard lock(mutex_);
    account_ = Account{};
    installers_.clear();
    tokens_.clear();
    challenges_by_code_.clear();
    requests_.clear();
}

void ServiceStandin::dispatch(const httplib::Request& request, httplib::Response& response) {
    if (request.path.rfind(kControlPrefix, 0) == 0) {
        control(request, response);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(record_of(request));
    }
    if (const auto fault = take_fault(request.path); fault && act(*fault, request, response)) {
        return;
    }
    serve(request, response);
}

std::optional<Fault> ServiceStandin::take_fault(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(path);
    if (found == faults_.end() && path.rfind("/api/", 0) == 0) {
        found = faults_.find(std::string(kEveryEndpoint));
    }
    if (found == faults_.end()) {
        return std::nullopt;
    }
    Fault fault = found->second;
    if (found->second.times && --*found->second.times <= 0) {
        faults_.erase(found);
    }
    return fault;
}

bool ServiceStandin::wait(std::optional<std::chrono::milliseconds> duration) {
    std::unique_lock lock(mutex_);
    const unsigned generation = fault_generation_;
    const auto ended = [&] { return stopping_ || fault_generation_ != generation; };
    if (!duration) {
        wake_.wait(lock, ended);
        return false;
    }
    return !wake_.wait_for(lock, *duration, ended);
}

bool ServiceStandin::act(const Fault& fault, const httplib::Request& request,
                         httplib::Response& response) {
    if (fault.delay.count() > 0 && !wait(fault.delay)) {
        drop_connection(request.local_port, request.remote_port);
        return true;
    }
    switch (fault.action) {
        case Fault::Action::Serve:
            return false;
        case Fault::Action::Hang:
            wait(std::nullopt);
            [[fallthrough]];
        case Fault::Action::Drop:
            drop_connection(request.local_port, request.remote_port);
            return true;
        case Fault::Action::Respond:
            response.status = fault.status;
            response.set_content(fault.body, fault.content_type.c_str());
            return true;
        case Fault::Action::Redirect:
            response.status = fault.status;
            response.set_header("Location", fault.location);
            return true;
        case Fault::Action::CutOff:
            response.status = fault.status;
            // Promise more than is sent; returning false from the provider closes the connection.
            response.set_content_provider(
                fault.body.size() + 1024, fault.content_type.c_str(),
                [this, fault](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0 && !fault.body.empty()) {
                        sink.write(fault.body.data(), fault.body.size());
                    }
                    if (fault.stall) {
                        wait(std::nullopt);
                    }
                    return false;
                });
            return true;
    }
    return false;
}

bool ServiceStandin::authorised(const httplib::Request& request,
                                httplib::Response& response) const {
    if (!request.has_header("Authorization")) {
        answer_detail(response, 401, "Authentication credentials were not provided.");
        return false;
    }
    const auto token = token_of(request);
    std::lock_guard lock(mutex_);
    if (!token || tokens_.count(*token) == 0) {
        answer_detail(response, 401, "Invalid token.");
        return false;
    }
    return true;
}

void ServiceStandin::serve(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (path == "/api/ping" && get) {
        answer_json(response, 200, Json{{"status", "ok"}});
    } else if (path == "/api/dns/app/ping/" && get) {
        if (authorised(request, response)) {
            answer_json(response, 200, Json{{"ok", true}});
        }
    } else if (path == "/api/dns/app/status/" && get) {
        if (authorised(request, response)) {
            serve_status(response);
        }
    } else if (path == "/api/dns/app/connect/" && post) {
        if (authorised(request, response)) {
            serve_connect(request, response);
        }
    } else if (path == "/api/dns/app/auth-code/exchange/" && post) {
        serve_exchange(request, response);
    } else if (path == "/api/dns/app/logout/" && post) {
        if (authorised(request, response)) {
            serve_logout(request, response);
        }
    } else if (path == "/api/dns/app/releases/latest/" && get) {
        serve_latest_release(response);
    } else if (path == "/app-auth" && get) {
        serve_sign_in_page(request, response);
    } else if (path.rfind("/downloads/", 0) == 0 && get) {
        serve_installer(request, response);
    } else {
        answer_detail(response, 404, "Not found.");
    }
}

void ServiceStandin::serve_status(httplib::Response& response) {
    std::lock_guard lock(mutex_);
    answer_json(response, 200, status_json(account_));
}

void ServiceStandin::serve_connect(const httplib::Request& request, httplib::Response& response) {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        answer_detail(response, 400, "درخواست نامعتبر است.");
        return;
    }
    std::vector<std::string> previous_ips;
    if (const auto found = body.find("previous_ips"); found != body.end() && found->is_array()) {
        for (const Json& entry : *found) {
            if (entry.is_string()) {
                previous_ips.push_back(entry.get<std::string>());
            }
        }
    }
    std::lock_guard lock(mutex_);
    if (!account_.subscription || !account_.subscription->is_active) {
        answer_detail(response, 403, "اشتراک فعالی ندارید.");
        return;
    }
    std::string ip = account_.client_ip;
    if (const auto found = body.find("ip");
        found != body.end() && found->is_string() && !found->get<std::string>().empty()) {
        ip = found->get<std::string>();
    }
    if (!is_ipv4(ip)) {
        answer_detail(response, 400, "آدرس IP معتبر نیست.");
        return;
    }
    const Registration registration = register_ip(account_, ip, previous_ips);
    answer_json(response, 200,
                Json{{"detail", registration.already_registered ? "این IP از قبل ثبت شده است."
                                                                : "IP با موفقیت ثبت شد."},
                     {"registered_ip", registration.registered_ip},
                     {"replaced_ips", registration.replaced_ips},
                     {"subscription", to_json(*account_.subscription)}});
}

void ServiceStandin::serve_exchange(const httplib::Request& request, httplib::Response& response) {
    const Json body = Json::parse(request.body, nullptr, false);
    constexpr std::array<const char*, 5> kFields{"code", "code_verifier", "device_id",
                                                 "device_name", "app_version"};
    const bool complete =
        body.is_object() && std::all_of(kFields.begin(), kFields.end(), [&body](const char* field) {
            return body.contains(field) && body.at(field).is_string();
        });
    if (!complete) {
        answer_detail(response, 400, "درخواست ورود ناقص است.");
        return;
    }
    std::string challenge;
    {
        std::lock_guard lock(mutex_);
        const auto found = challenges_by_code_.find(body.at("code").get<std::string>());
        if (found != challenges_by_code_.end()) {
            challenge = found->second;
            // A code is good for one attempt only.
            challenges_by_code_.erase(found);
        }
    }
    if (challenge.empty() ||
        s256_challenge(body.at("code_verifier").get<std::string>()) != challenge) {
        answer_detail(response, 400, "کد ورود معتبر نیست.");
        return;
    }
    const std::string token = issue_token();
    std::lock_guard lock(mutex_);
    answer_json(response, 200, Json{{"token", token}, {"user", to_json(account_.user)}});
}

void ServiceStandin::serve_logout(const httplib::Request& request, httplib::Response& response) {
    const auto token = token_of(request);
    std::lock_guard lock(mutex_);
    tokens_.erase(token.value_or(""));
    answer_detail(response, 200, "خروج انجام شد.");
}

void ServiceStandin::serve_latest_release(httplib::Response& response) {
    std::lock_guard lock(mutex_);
    if (!account_.release) {
        response.status = 204;
        return;
    }
    answer_json(response, 200, to_json(*account_.release));
}

void ServiceStandin::serve_sign_in_page(const httplib::Request& request,
                                        httplib::Response& response) {
    const std::string state = request.get_param_value("state");
    const std::string challenge = request.get_param_value("challenge");
    if (state.empty() || challenge.empty() ||
        request.get_param_value("challenge_method") != "S256") {
        response.status = 400;
        response.set_content("<!doctype html><p>Invalid sign-in request.</p>",
                             "text/html; charset=utf-8");
        return;
    }
    const std::string code = uuid_v4_simple();
    {
        std::lock_guard lock(mutex_);
        challenges_by_code_[code] = challenge;
    }
    const std::string callback =
        html_escape("veldrix://auth?code=" + code + "&state=" + percent_encode(state));
    response.set_content(
        "<!doctype html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
        "<title>Veldrix</title><meta http-equiv=\"refresh\" content=\"0;url=" +
            callback + "\"></head>\n<body><p>ورود انجام شد. <a id=\"continue\" href=\"" + callback +
            "\">بازگشت به برنامه</a></p></body></html>\n",
        "text/html; charset=utf-8");
}

void ServiceStandin::serve_installer(const httplib::Request& request, httplib::Response& response) {
    std::optional<Installer> installer;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = installers_.find(request.path); found != installers_.end()) {
            installer = found->second;
        }
    }
    if (!installer) {
        answer_detail(response, 404, "Not found.");
        return;
    }
    // Each call sends one chunk; a pause that the stand-in's stop cuts short ends the body.
    auto body = std::make_shared<const std::string>(std::move(installer->body));
    const auto pause = installer->pause_between_chunks;
    auto send_chunk = [this, body, pause](std::size_t offset, httplib::DataSink& sink) {
        if (offset > 0 && pause.count() > 0 && !wait(pause)) {
            return false;
        }
        const std::size_t size = std::min(kInstallerChunkSize, body->size() - offset);
        sink.write(body->data() + offset, size);
        return true;
    };
    constexpr const char* kType = "application/octet-stream";
    if (installer->announce_length && body->empty()) {
        // A provider of no bytes would leave the answer without its length and never end it.
        response.set_content("", kType);
        return;
    }
    if (installer->announce_length) {
        response.set_content_provider(
            body->size(), kType,
            [send_chunk](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return send_chunk(offset, sink);
            });
        return;
    }
    auto sent = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider(
        kType, [send_chunk, body, sent](std::size_t, httplib::DataSink& sink) {
            if (*sent == body->size()) {
                sink.done();
                return true;
            }
            const std::size_t offset = *sent;
            *sent = std::min(offset + kInstallerChunkSize, body->size());
            return send_chunk(offset, sink);
        });
}

void ServiceStandin::control(const httplib::Request& request, httplib::Response& response) {
    const std::string what = request.path.substr(kControlPrefix.size());
    const std::string& method = request.method;
    try {
        if (what == "account" && method == "GET") {
            answer_json(response, 200, account_json(account()));
        } else if (what == "account" && method == "POST") {
            const Json changes = Json::parse(request.body);
            std::lock_guard lock(mutex_);
            Account changed = account_;
            apply_account_changes(changed, changes);
            account_ = std::move(changed);
            answer_json(response, 200, account_json(account_));
        } else if (what == "tokens" && method == "POST") {
            answer_json(response, 200, Json{{"token", issue_token()}});
        } else if (what == "tokens/revoke" && method == "POST") {
            revoke_tokens();
            answer_json(response, 200, Json::object());
        } else if (what == "faults" && method == "POST") {
            const Json body = Json::parse(request.body);
            set_fault(body.at("path").get<std::string>(), fault_from_json(body));
            answer_json(response, 200, Json::object());
        } else if (what == "faults/clear" && method == "POST") {
            clear_faults();
            answer_json(response, 200, Json::object());
        } else if (what == "requests" && method == "GET") {
            Json list = Json::array();
            for (const auto& recorded : requests()) {
                list.push_back(json_of(recorded));
            }
            answer_json(response, 200, list);
        } else if (what == "requests/clear" && method == "POST") {
            clear_requests();
            answer_json(response, 200, Json::object());
        } else if (what == "release" && method == "POST") {
            const Json body = Json::parse(request.body);
            Installer installer;
            installer.body = body.value("installer", installer.body);
            installer.announce_length = body.value("announce_length", true);
            installer.pause_between_chunks = std::chrono::milliseconds(body.value("pause_ms", 0));
            publish_release(body.at("version").get<std::string>(), std::move(installer));
            answer_json(response, 200, account_json(account()));
        } else if (what == "reset" && method == "POST") {
            reset();
            answer_json(response, 200, Json::object());
        } else {
            answer_json(response, 404, Json{{"error", "no such control"}});
        }
    } catch (const Json::exception& error) {
        answer_json(response, 400, Json{{"error", error.what()}});
    }
}

}  // namespace veldrix::standin
