#pragma once
// A local stand-in of the service on 127.0.0.1: the seven API endpoints with a small account model,
// the site's "/app-auth" sign-in page, faults scripted per endpoint, and a log of the requests.
//
// Tests start it in-process and drive it through this class; the program veldrix-service-standin
// serves the same, driven over HTTP under "/__standin/" (see README.md beside this file).
//
// Thread safety: every member may be called from any thread while requests are being served.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "account.h"
#include "common/result.h"
#include "fault.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace veldrix::standin {

// The path a fault set for every endpoint of the API ("/api/...") is filed under.
inline constexpr std::string_view kEveryEndpoint = "*";

// The installer that a published release offers for download, over TLS at the same host as the
// API. Faults set for its path ("/downloads/Veldrix-<version>.exe") apply to it as to any other.
struct Installer {
    // A small script that notes the arguments it was started with in "<its path>.arguments",
    // written whole before it appears there, since tests read it as soon as it exists.
    std::string body =
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments.new\" && mv \"$0.arguments.new\" "
        "\"$0.arguments\"\n";
    // False: sent in chunks without a Content-Length.
    bool announce_length = true;
    // Waited between chunks of kInstallerChunkSize bytes: a slow transfer that keeps moving.
    std::chrono::milliseconds pause_between_chunks{0};
};
inline constexpr std::size_t kInstallerChunkSize = 16 * 1024;

struct RecordedRequest {
    std::string method;
    std::string path;    // decoded, without the query
    std::string target;  // as sent, with the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of the header, the name compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

class ServiceStandin {
public:
    // Listens on 127.0.0.1 at `port` (http) and `tls_port` (https, for the installer downloads);
    // 0 lets the system choose a free one.
    static Result<std::unique_ptr<ServiceStandin>, std::string> start(int port = 0,
                                                                      int tls_port = 0);
    // The certificate authority that signed the https listener's certificate; only those who
    // are to reach the stand-in trust it.
    static std::string certificate_authority_file();

    ServiceStandin(const ServiceStandin&) = delete;
    ServiceStandin& operator=(const ServiceStandin&) = delete;
    // Stops listening; hung and delayed requests end without an answer.
    ~ServiceStandin();

    int port() const { return port_; }
    std::string base_url() const;  // "http://127.0.0.1:<port>"
    int tls_port() const { return tls_port_; }
    std::string tls_base_url() const;  // "https://127.0.0.1:<tls_port>"

    Account account() const;
    void update_account(const std::function<void(Account&)>& change);
    // A token the API accepts from now on, as if the user had signed in.
    std::string issue_token();
    void revoke_tokens();

    // Offers `version` as the latest release, with the URL of `installer` and its SHA-256.
    void publish_release(const std::string& version, Installer installer = {});
    // The path the release of `version` downloads from.
    static std::string installer_path(const std::string& version);

    // The endpoint at `path` (for example "/api/dns/app/status/", or kEveryEndpoint for every
    // API endpoint without a fault of its own) misbehaves as `fault` says.
    void set_fault(std::string path, Fault fault);
    // Also ends the requests that hang.
    void clear_faults();

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

    // Back to the start: the default account, no tokens, no faults, no recorded requests.
    void reset();

private:
    ServiceStandin();
    void dispatch(const httplib::Request& request, httplib::Response& response);
    void control(const httplib::Request& request, httplib::Response& response);
    void serve(const httplib::Request& request, httplib::Response& response);
    std::optional<Fault> take_fault(const std::string& path);
    // Carries out `fault`; false when the request is to be served as usual.
    bool act(const Fault& fault, const httplib::Request& request, httplib::Response& response);
    // Waits until `duration` passed (true), or the stand-in stops or the faults are cleared.
    bool wait(std::optional<std::chrono::milliseconds> duration);
    bool authorised(const httplib::Request& request, httplib::Response& response) const;
    void serve_status(httplib::Response& response);
    void serve_connect(const httplib::Request& request, httplib::Response& response);
    void serve_exchange(const httplib::Request& request, httplib::Response& response);
    void serve_logout(const httplib::Request& request, httplib::Response& response);
    void serve_latest_release(httplib::Response& response);
    void serve_sign_in_page(const httplib::Request& request, httplib::Response& response);
    void serve_installer(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<httplib::Server> tls_server_;
    std::thread listener_;
    std::thread tls_listener_;
    int port_ = 0;
    int tls_port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    unsigned fault_generation_ = 0;
    Account account_;
    std::set<std::string> tokens_;
    std::map<std::string, std::string> challenges_by_code_;
    std::map<std::string, Fault> faults_;
    // By download path.
    std::map<std::string, Installer> installers_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace veldrix::standin
