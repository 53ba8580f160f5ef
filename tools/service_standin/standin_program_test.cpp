// The program veldrix-service-standin, driven over HTTP as whole-program tests and the demo do.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "api/api_client.h"

// posix_spawn hands this environment to the program, so it inherits the test's own variables.
extern char** environ;

namespace veldrix::standin {
namespace {

// Starts the program and reads the first two lines it writes, before any test step runs. If it is
// still running and was never waited for, it is killed and reaped on destruction.
class StandinProgram {
public:
    // When pipe() fails, the constructor returns with pid_ at -1 and both lines empty.
    explicit StandinProgram(std::vector<std::string> arguments) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and standard error share the pipe, so a complaint printed at start-up
        // lands in first_line_. The child closes its copy of the read end.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv[0] repeats the program path, as exec expects.
        arguments.insert(arguments.begin(), VELDRIX_STANDIN_PROGRAM);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            // The pointers point into `arguments`, which outlives the posix_spawn call.
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VELDRIX_STANDIN_PROGRAM, &actions, nullptr, argv.data(), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end; otherwise read() would never see end of file when
        // the program exits or prints fewer than two lines, and the constructor would block.
        close(out[1]);
        // Reads byte by byte so that nothing past the second newline is taken from the pipe. The
        // first line carries the http URL and the second the https URL.
        for (std::string* line : {&first_line_, &second_line_}) {
            char c = 0;
            while (read(out[0], &c, 1) == 1 && c != '\n') {
                *line += c;
            }
        }
        close(out[0]);
    }
    ~StandinProgram() {
        // A pid already reaped by stop_and_wait is not signalled again.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The first line of output, or of the complaint when the program could not start.
    const std::string& first_line() const { return first_line_; }
    std::string base_url() const { return first_line_.substr(first_line_.find("http://")); }
    // rfind picks the port's colon, not the one after "http", so the example above gives 41234.
    int port() const { return std::stoi(base_url().substr(base_url().rfind(':') + 1)); }
    int tls_port() const { return std::stoi(tls_base_url().substr(tls_base_url().rfind(':') + 1)); }
    std::string tls_base_url() const { return second_line_.substr(second_line_.find("https://")); }

    // The exit code after SIGTERM, or after the program ended by itself.
    int stop_and_wait(bool terminate = true) {
        // Pass false for a program expected to end by itself, such as one refusing its arguments.
        if (terminate) {
            kill(pid_, SIGTERM);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        // The result is -1 when a signal ended the program. An expected 0 after SIGTERM therefore
        // means the program caught it and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string first_line_;
    std::string second_line_;
};

// Failures are recorded as non-fatal expectations, and a default response comes back, so the
// caller's status check fails instead of crashing.
api::HttpResponse control(const std::string& base, api::HttpMethod method, const std::string& what,
                          std::optional<std::string> body = std::nullopt) {
    auto http = api::HttpClient::create("test");
    EXPECT_TRUE(http.ok());
    api::HttpRequest request;
    request.method = method;
    request.url = base + "/__standin/" + what;
    request.json_body = std::move(body);
    auto response = (*http)->send(request, {});
    EXPECT_TRUE(response.ok());
    return response.ok() ? *response : api::HttpResponse{};
}

api::ApiClient client_of(const std::string& base, std::optional<std::string> token) {
    auto client = api::ApiClient::create(base);
    EXPECT_TRUE(client.ok());
    return std::move(client).value().with_token(std::move(token));
}

TEST(StandinProgramTest, ServesTheApiAndObeysItsControls) {
    StandinProgram program({"--port", "0"});
    ASSERT_EQ(
        program.first_line().rfind("veldrix-service-standin listening on http://127.0.0.1:", 0), 0u)
        << program.first_line();
    const std::string base = program.base_url();
    {
        // The control endpoint returns a token the API then accepts, as issue_token does
        // in-process.
        auto issued = control(base, api::HttpMethod::Post, "tokens", "{}");
        ASSERT_EQ(issued.status, 200);
        const std::string token = nlohmann::json::parse(issued.body).at("token");
        const api::ApiClient client = client_of(base, token);

        // The account's client IP is listed among its allowed IPs, so status reports a match, and
        // the release given here becomes the latest one.
        ASSERT_EQ(control(base, api::HttpMethod::Post, "account",
                          R"({"client_ip":"198.51.100.9","allowed_ips":["198.51.100.9"],)"
                          R"("release":{"version":"9.0.0","url":"u","sha256":"s",)"
                          R"("changelog":"c","mandatory":false,"published_at":"p"}})")
                      .status,
                  200);
        auto status = client.status();
        ASSERT_TRUE(status.ok()) << status.error().display_text();
        EXPECT_EQ(status->client_ip, "198.51.100.9");
        EXPECT_EQ(status->ip_state, api::IpState::Match);
        EXPECT_EQ((*client.latest_release())->version, "9.0.0");

        // A published release downloads over https from the same host.
        ASSERT_EQ(control(base, api::HttpMethod::Post, "release", R"({"version":"1.0.15"})").status,
                  200);
        const auto published = client.latest_release();
        ASSERT_TRUE(published.ok() && published->has_value());
        // Publishing only a version fills in the URL on the https listener, under the installer
        // download path.
        EXPECT_EQ((*published)->url, program.tls_base_url() + "/downloads/Veldrix-1.0.15.exe");
        // 64 characters is the hex length of a SHA-256 digest.
        EXPECT_EQ((*published)->sha256.size(), 64u);

        // "times":1 limits the fault to one request, so the second status call succeeds.
        ASSERT_EQ(control(base, api::HttpMethod::Post, "faults",
                          R"({"path":"/api/dns/app/status/","action":"respond","status":503,)"
                          R"("body":"down","times":1})")
                      .status,
                  200);
        EXPECT_EQ(client.status().error(), (api::ApiError{api::ApiError::Server{503, "down"}}));
        EXPECT_TRUE(client.status().ok()) << "the fault applied once";

        // "*" covers every API endpoint, and "drop" makes the client see a network error rather
        // than an HTTP status.
        ASSERT_EQ(control(base, api::HttpMethod::Post, "faults", R"({"path":"*","action":"drop"})")
                      .status,
                  200);
        EXPECT_TRUE(client.ping().error().is<api::ApiError::Network>());
        EXPECT_EQ(control(base, api::HttpMethod::Post, "faults/clear", "{}").status, 200);
        EXPECT_TRUE(client.ping().ok());

        // The request log is a JSON array in arrival order, so its last entry is the ping just
        // made.
        const auto log =
            nlohmann::json::parse(control(base, api::HttpMethod::Get, "requests").body);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().at("path"), "/api/ping");

        // A fault without an "action" is refused with 400.
        EXPECT_EQ(control(base, api::HttpMethod::Post, "faults", R"({"path":"*"})").status, 400);

        // Reset forgets the issued token, so the authenticated ping is refused, and the account
        // returns to having no release.
        EXPECT_EQ(control(base, api::HttpMethod::Post, "reset", "{}").status, 200);
        EXPECT_EQ(client.app_ping().error(), api::ApiError{api::ApiError::Unauthorized{}});
        EXPECT_EQ(nlohmann::json::parse(control(base, api::HttpMethod::Get, "account").body)
                      .at("release"),
                  nullptr);
    }
    EXPECT_EQ(program.stop_and_wait(), 0);
}

// A second stand-in on a port already served would take part of its connections, and the faults
// scripted on one of them would apply to some requests only.
TEST(StandinProgramTest, RefusesAPortThatIsInUse) {
    StandinProgram first({"--port", "0"});
    ASSERT_EQ(first.first_line().rfind("veldrix-service-standin listening on", 0), 0u);
    const std::string base = first.base_url();
    // Each case collides on one listener: first the http port, then the https port with the http
    // port left free. Either way the second program names the taken port and exits with 1.
    for (const auto& [arguments, taken] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--port", std::to_string(first.port())}, first.port()},
             {{"--port", "0", "--tls-port", std::to_string(first.tls_port())}, first.tls_port()}}) {
        StandinProgram second(arguments);
        ASSERT_EQ(second.first_line(),
                  "veldrix-service-standin: 127.0.0.1:" + std::to_string(taken) +
                      " is already in use (another stand-in still running?)");
        EXPECT_EQ(second.stop_and_wait(/*terminate=*/false), 1);
    }

    // The scripted fault answers all 20 pings, which shows no refused instance kept part of the
    // port.
    ASSERT_EQ(control(base, api::HttpMethod::Post, "faults",
                      R"({"path":"/api/ping","action":"respond","status":503,"body":"down"})")
                  .status,
              200);
    const api::ApiClient client = client_of(base, std::nullopt);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(client.ping().error(), (api::ApiError{api::ApiError::Server{503, "down"}}));
    }
    EXPECT_EQ(first.stop_and_wait(), 0);
}

// A connection to 127.0.0.1:`port` that has sent a request for `path`, or -1.
int send_request(int port, const std::string& path) {
    // The socket is returned open with the request written and no answer read, so the caller
    // decides when to read and close.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds the wait for an answer that never comes.
    const timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // HTTP/1.1 requires a Host header.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Every request held by a fault keeps its connection open; the controls answer all the same.
TEST(StandinProgramTest, ItsControlsAnswerWhileHundredsOfRequestsHang) {
    // Raw sockets are used because each hung request keeps its connection open until the faults
    // are cleared.
    constexpr std::size_t kHung = 300;
    StandinProgram program({"--port", "0"});
    const std::string base = program.base_url();
    ASSERT_EQ(
        control(base, api::HttpMethod::Post, "faults", R"({"path":"/api/ping","action":"hang"})")
            .status,
        200);
    std::vector<int> hung;
    for (std::size_t i = 0; i < kHung; ++i) {
        hung.push_back(send_request(program.port(), "/api/ping"));
        ASSERT_GE(hung.back(), 0);
    }
    std::size_t arrived = 0;
    // Polls for up to 1000 × 10 ms (about 10 s) until all 300 requests are logged. The controls
    // must keep answering while every one of them is held.
    for (int attempt = 0; attempt < 1000 && arrived < kHung; ++attempt) {
        arrived =
            nlohmann::json::parse(control(base, api::HttpMethod::Get, "requests").body).size();
        if (arrived < kHung) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(arrived, kHung);

    // Clearing the faults ends the hung requests, and each socket then reads end of file (0 bytes)
    // with no response.
    EXPECT_EQ(control(base, api::HttpMethod::Post, "faults/clear", "{}").status, 200);
    for (const int fd : hung) {
        char byte = 0;
        EXPECT_EQ(read(fd, &byte, 1), 0) << "the hung request ends without an answer";
        close(fd);
    }
    EXPECT_EQ(control(base, api::HttpMethod::Post, "reset", "{}").status, 200);
    EXPECT_TRUE(client_of(base, std::nullopt).ping().ok());
    EXPECT_EQ(program.stop_and_wait(), 0);
}

// The cases cover no arguments at all, --port without a value, a non-numeric port, a port above
// 65535 and an unknown option. Each makes the program exit by itself with code 2.
TEST(StandinProgramTest, RefusesArgumentsItDoesNotKnow) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"--port"}, {"--port", "x"}, {"--port", "70000"}, {"--host", "0.0.0.0"}}) {
        StandinProgram program(arguments);
        EXPECT_EQ(program.stop_and_wait(/*terminate=*/false), 2);
    }
}

}  // namespace
}  // namespace veldrix::standin
