// A stored token that no request can carry (not UTF-8, with a control character, or far longer than
// any the service issues) is no sign-in: the session command answers null, other commands the
// expired-session marker, the monitor ends the sign-in the page shows, and a browser sign-in
// replaces it. Against the local stand-in of the service, with the token in memory and in the real
// Secret Service (a private keyring).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app_context.h"
#include "auth/url.h"
#include "browser_sign_in.h"
#include "command_handlers.h"
#include "common/uuid.h"
#include "connection_monitor.h"
#include "recording_app.h"
#include "service_client.h"
#include "service_standin.h"
#include "session_file.h"
#include "sign_in_page.h"
#include "status_commands.h"
#include "token/memory_credential_store.h"
#include "token/secret_service_credential_store.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct StoreKind {
    std::string name;
    std::function<std::shared_ptr<token::CredentialStore>(const std::string& target)> make;
};

struct UnusableCase {
    StoreKind store;
    std::string label;
    std::string token;

    friend void PrintTo(const UnusableCase& c, std::ostream* out) {
        *out << c.store.name << "/" << c.label;
    }
};

class UnusableToken : public ::testing::TestWithParam<UnusableCase> {
protected:
    void SetUp() override {
        service_ = standin::ServiceStandin::start().value();
        data_dir_ = fs::temp_directory_path() / ("veldrix-unusable-token-" + uuid_v4());
        fs::create_directories(data_dir_);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        store_ = GetParam().store.make(std::string("Veldrix/Test/") + info->name());
        auto system = std::make_shared<SystemAccess>();
        system->open_in_browser = [this](const std::string& url) -> Status<std::string> {
            opened_ = url;
            return {};
        };
        system->monotonic_now = [] { return std::chrono::steady_clock::now(); };
        context_ =
            make_app_context(data_dir_, service_->base_url(), service_->base_url(), store_, system)
                .value();

        ASSERT_TRUE(store_->set(GetParam().token));
        ASSERT_EQ(store_->get().value_or("<error>"), GetParam().token) << "kept byte for byte";
        ASSERT_TRUE(save_session(data_dir_, SessionUser{1, "user@example.com", "کاربر"}));
    }
    void TearDown() override {
        (void)store_->remove();
        fs::remove_all(data_dir_);
    }

    std::optional<std::string> stored() { return store_->get().value_or("<error>"); }
    bool session_file_exists() const { return fs::exists(data_dir_ / kSessionFileName); }
    bool any_request_carried_a_token() const {
        for (const auto& request : service_->requests()) {
            if (request.header("Authorization")) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<standin::ServiceStandin> service_;
    fs::path data_dir_;
    std::shared_ptr<token::CredentialStore> store_;
    AppContext context_;
    RecordingApp app_;
    std::string opened_;
};

TEST_P(UnusableToken, SessionAnswersNullAndTheSignInIsGone) {
    CommandHandlers handlers;
    add_account_commands(handlers);
    EXPECT_EQ(handlers.session(app_, context_).value(), json(nullptr));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    EXPECT_FALSE(any_request_carried_a_token());
}

TEST_P(UnusableToken, OtherCommandsAnswerTheExpiredSessionMarker) {
    EXPECT_EQ(status_command(app_, context_).error(), kSessionExpired);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    EXPECT_FALSE(any_request_carried_a_token());
}

TEST_P(UnusableToken, TheMonitorEndsTheSignInThePageShows) {
    ConnectionMonitor(app_, context_).check();
    EXPECT_EQ(app_.events(), (std::vector<RecordingApp::Event>{{"session-expired", nullptr}}));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    EXPECT_TRUE(service_->requests().empty());
}

TEST_P(UnusableToken, ABrowserSignInReplacesIt) {
    ASSERT_TRUE(begin_browser_login(context_));
    TaskPool pool;
    handle_login_callback(app_, context_, pool,
                          auth::parse_url(follow_sign_in_page(opened_)).value());
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0].name, "auth-success");
    const auto token = stored();
    ASSERT_TRUE(token);
    EXPECT_TRUE(token::is_sendable_token(*token)) << *token;
    EXPECT_FALSE(any_request_carried_a_token());

    // The new sign-in is the one the service accepts.
    CommandHandlers handlers;
    add_account_commands(handlers);
    EXPECT_EQ(handlers.session(app_, context_).value()["email"], "user@example.com");
}

const StoreKind kMemory{
    "memory", [](const std::string&) { return std::make_shared<token::MemoryCredentialStore>(); }};
const StoreKind kSecretService{
    "secret_service", [](const std::string& target) {
        return std::make_shared<token::SecretServiceCredentialStore>(target);
    }};

std::vector<UnusableCase> cases() {
    std::vector<UnusableCase> all;
    for (const StoreKind& store : {kMemory, kSecretService}) {
        all.push_back({store, "not_utf8",
                       "a\xFF\xFE"
                       "b"});
        all.push_back({store, "line_break", "9f2c1a7e\r\nX-Injected: 1"});
        all.push_back({store, "control_character", "9f2c1a7e\x01"});
        all.push_back({store, "sixteen_kib", std::string(16 * 1024, 'a')});
        all.push_back({store, "one_mib", std::string(1024 * 1024, 'a')});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Stores, UnusableToken, ::testing::ValuesIn(cases()), [](const auto& info) {
    return info.param.store.name + "_" + info.param.label;
});

}  // namespace
}  // namespace veldrix::commands
