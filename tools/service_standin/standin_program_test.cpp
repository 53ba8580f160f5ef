// The program veldrix-service-standin, driven over HTTP as whole-program tests and the demo do.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "api/api_client.h"

extern char** environ;

namespace veldrix::standin {
namespace {

class StandinProgram {
public:
    explicit StandinProgram(std::vector<std::string> arguments) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        arguments.insert(arguments.begin(), VELDRIX_STANDIN_PROGRAM);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VELDRIX_STANDIN_PROGRAM, &actions, nullptr, argv.data(), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        for (std::string* line : {&first_line_, &second_line_}) {
            char c = 0;
            while (read(out[0], &c, 1) == 1 && c != '\n') {
                *line += c;
            }
        }
        close(out[0]);
    }
    ~StandinProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& first_line() const { return first_line_; }
    std::string base_url() const { return first_line_.substr(first_line_.find("http://")); }
    std::string tls_base_url() const { return second_line_.substr(second_line_.find("https://")); }

    // The exit code after SIGTERM, or after the program ended by itself.
    int stop_and_wait(bool terminate = true) {
        if (terminate) {
            kill(pid_, SIGTERM);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string first_line_;
    std::string second_line_;
};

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
        auto issued = control(base, api::HttpMethod::Post, "tokens", "{}");
        ASSERT_EQ(issued.status, 200);
        const std::string token = nlohmann::json::parse(issued.body).at("token");
        const api::ApiClient client = client_of(base, token);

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
        EXPECT_EQ((*published)->url, program.tls_base_url() + "/downloads/Veldrix-1.0.15.exe");
        EXPECT_EQ((*published)->sha256.size(), 64u);

        ASSERT_EQ(control(base, api::HttpMethod::Post, "faults",
                          R"({"path":"/api/dns/app/status/","action":"respond","status":503,)"
                          R"("body":"down","times":1})")
                      .status,
                  200);
        EXPECT_EQ(client.status().error(), (api::ApiError{api::ApiError::Server{503, "down"}}));
        EXPECT_TRUE(client.status().ok()) << "the fault applied once";

        ASSERT_EQ(control(base, api::HttpMethod::Post, "faults", R"({"path":"*","action":"drop"})")
                      .status,
                  200);
        EXPECT_TRUE(client.ping().error().is<api::ApiError::Network>());
        EXPECT_EQ(control(base, api::HttpMethod::Post, "faults/clear", "{}").status, 200);
        EXPECT_TRUE(client.ping().ok());

        const auto log =
            nlohmann::json::parse(control(base, api::HttpMethod::Get, "requests").body);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().at("path"), "/api/ping");

        EXPECT_EQ(control(base, api::HttpMethod::Post, "faults", R"({"path":"*"})").status, 400);

        EXPECT_EQ(control(base, api::HttpMethod::Post, "reset", "{}").status, 200);
        EXPECT_EQ(client.app_ping().error(), api::ApiError{api::ApiError::Unauthorized{}});
        EXPECT_EQ(nlohmann::json::parse(control(base, api::HttpMethod::Get, "account").body)
                      .at("release"),
                  nullptr);
    }
    EXPECT_EQ(program.stop_and_wait(), 0);
}

TEST(StandinProgramTest, RefusesArgumentsItDoesNotKnow) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"--port"}, {"--port", "x"}, {"--port", "70000"}, {"--host", "0.0.0.0"}}) {
        StandinProgram program(arguments);
        EXPECT_EQ(program.stop_and_wait(/*terminate=*/false), 2);
    }
}

}  // namespace
}  // namespace veldrix::standin
