#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "log/log.h"
#include "log/redaction.h"

namespace veldrix::log {
namespace {

TEST(Redaction, SecretsAreReplaced) {
    const struct {
        const char* message;
        const char* logged;
    } cases[] = {
        {"callback veldrix://auth?code=abc123&state=s1 received",
         "callback veldrix:[redacted] received"},
        {"opened [\"VELDRIX://auth?code=x\"]", "opened [\"veldrix:[redacted]\"]"},
        {"exchange code=9f8e7d&code_verifier=0a1b2c3d",
         "exchange code=[redacted]&code_verifier=[redacted]"},
        {"GET /app-auth?state=s&challenge=c&verifier=v1",
         "GET /app-auth?state=s&challenge=c&verifier=[redacted]"},
        {R"(body {"code":"abc","code_verifier":"def"})",
         R"(body {"code":"[redacted]","code_verifier":"[redacted]"})"},
        {R"(answer {"token": "t0k\"en", "user": {"id": 1}})",
         R"(answer {"token":"[redacted]", "user": {"id": 1}})"},
        {"Authorization: Token 0123456789abcdef0123", "Authorization: [redacted]"},
        {"sent Token 0123456789abcdef0123456789abcdef", "sent Token [redacted]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redact(c.message), c.logged) << c.message;
    }
}

TEST(Redaction, OrdinaryLinesStayAsTheyAre) {
    for (const char* message : {
             "DNS recovery: restore completed",
             "DNS apply failed for [\"10.0.0.1\", \"10.0.0.2\"]: failed",
             "target veldrix_lib::commands stays",
             "Token store unavailable",
             "asset not found: /assets/missing.js",
             "status code 401 from the service",
         }) {
        EXPECT_EQ(redact(message), message);
    }
}

TEST(Redaction, LoggerWritesNoSecretToTheFile) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("veldrix-log-redaction-" + std::to_string(std::random_device{}()));
    const auto file = dir / "logs" / "Veldrix.log";
    start(file);
    info(commands_target, "callback veldrix://auth?code=SECRETCODE&state=abc");
    error(commands_target, "exchange failed for code_verifier=SECRETVERIFIER");
    flush();
    std::string written;
    {
        std::ifstream in(file, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::error_code still_open_on_windows;
    std::filesystem::remove_all(dir, still_open_on_windows);
    EXPECT_EQ(written.find("SECRET"), std::string::npos) << written;
    EXPECT_NE(written.find("[veldrix_lib::commands][INFO] callback veldrix:[redacted]\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("[ERROR] exchange failed for code_verifier=[redacted]\n"),
              std::string::npos)
        << written;
}

}  // namespace
}  // namespace veldrix::log
