// The account's commands and the browser sign-in against the local stand-in of the service over
// loopback, with the token in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "auth/url.h"
#include "browser_sign_in.h"
#include "call_with_recovery.h"
#include "common/uuid.h"
#include "recording_app.h"
#include "service_client.h"
#include "service_standin.h"
#include "session_file.h"
#include "sign_in_page.h"
#include "state/data_files.h"
#include "state/device_identity.h"
#include "token/memory_credential_store.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using standin::Fault;

constexpr char kNetworkText[] = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";

class AccountFlows : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = standin::ServiceStandin::start().value();
        data_dir_ = fs::temp_directory_path() / ("veldrix-account-" + uuid_v4());
        fs::create_directories(data_dir_);
        auto system = std::make_shared<SystemAccess>();
        system->open_in_browser = [this](const std::string& url) -> Status<std::string> {
            std::lock_guard lock(mutex_);
            opened_.push_back(url);
            if (browser_fails_) {
                return fail(std::string("no browser"));
            }
            return {};
        };
        system->monotonic_now = [] { return std::chrono::steady_clock::now(); };
        context_ =
            make_app_context(data_dir_, service_->base_url(), service_->base_url(), store_, system)
                .value();
        add_account_commands(handlers_);
    }
    void TearDown() override { fs::remove_all(data_dir_); }

    CommandResult run(const char* name) {
        const TaskCommand& body = name == std::string("session")  ? handlers_.session
                                  : name == std::string("logout") ? handlers_.logout
                                  : name == std::string("begin_browser_login")
                                      ? handlers_.begin_browser_login
                                      : handlers_.cancel_browser_login;
        return body(app_, context_);
    }

    void sign_in_here(const std::string& token) {
        ASSERT_TRUE(store_->set(token));
        ASSERT_TRUE(save_session(data_dir_, user_));
    }
    bool session_file_exists() const { return fs::exists(data_dir_ / kSessionFileName); }
    std::size_t requests_to(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : service_->requests()) {
            count += request.path == path;
        }
        return count;
    }

    // The callback URL of the sign-in page the browser was sent to.
    std::string follow_sign_in_page(std::size_t which = 0) {
        std::string page_url;
        {
            std::lock_guard lock(mutex_);
            page_url = opened_.at(which);
        }
        return commands::follow_sign_in_page(page_url);
    }
    void deliver(const std::string& callback_url) {
        handle_login_callback(app_, context_, pool_, auth::parse_url(callback_url).value());
    }
    static std::string with_state(std::string url, const std::string& state) {
        const auto at = url.find("state=");
        return url.substr(0, at) + "state=" + state;
    }
    std::string pending_state() {
        return context_.pending_login->with([](auto& slot) { return slot ? slot->state : ""; })
            .value_or("broken");
    }

    std::unique_ptr<standin::ServiceStandin> service_;
    fs::path data_dir_;
    std::shared_ptr<token::MemoryCredentialStore> store_ =
        std::make_shared<token::MemoryCredentialStore>();
    AppContext context_;
    CommandHandlers handlers_;
    RecordingApp app_;
    TaskPool pool_;
    std::mutex mutex_;
    std::vector<std::string> opened_;
    bool browser_fails_ = false;
    const SessionUser user_{1, "user@example.com", "کاربر آزمایشی"};
    // The user as the page receives it: the record's keys in field order.
    const std::string user_text_ =
        R"({"id":1,"email":"user@example.com","full_name":"کاربر آزمایشی"})";
};

// session

TEST_F(AccountFlows, SessionGivesTheStoredUserOnceTheServiceAcceptsTheToken) {
    sign_in_here(service_->issue_token());
    EXPECT_EQ(veldrix::json::write_compact(run("session").value()), user_text_);
    EXPECT_EQ(requests_to("/api/ping"), 1u);
    EXPECT_EQ(requests_to("/api/dns/app/ping/"), 1u);
}

TEST_F(AccountFlows, SessionWithoutAUserFileAnswersNullAndKeepsTheToken) {
    const std::string token = service_->issue_token();
    ASSERT_TRUE(store_->set(token));
    EXPECT_EQ(run("session").value(), json(nullptr));
    EXPECT_EQ(requests_to("/api/ping"), 1u);
    EXPECT_EQ(requests_to("/api/dns/app/ping/"), 0u);
    EXPECT_EQ(store_->token(), token);
}

TEST_F(AccountFlows, SessionWithAUserFileButNoTokenRemovesTheFile) {
    ASSERT_TRUE(save_session(data_dir_, user_));
    EXPECT_EQ(run("session").value(), json(nullptr));
    EXPECT_FALSE(session_file_exists());
    EXPECT_EQ(requests_to("/api/dns/app/ping/"), 0u);
}

TEST_F(AccountFlows, SessionCheckRejectingTheTokenSignsOutWithoutTheMarker) {
    sign_in_here(service_->issue_token());
    service_->revoke_tokens();
    EXPECT_EQ(run("session").value(), json(nullptr));
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
}

TEST_F(AccountFlows, SessionCheckNotSayingOkFailsAndKeepsBoth) {
    for (const char* body : {R"({"ok":false})", R"({})", R"({"ok":"true"})"}) {
        SCOPED_TRACE(body);
        sign_in_here(service_->issue_token());
        service_->set_fault("/api/dns/app/ping/", Fault::respond(200, body));
        EXPECT_EQ(run("session").error(), "پاسخ نامعتبر از سرور دریافت شد.");
        EXPECT_TRUE(store_->token());
        EXPECT_TRUE(session_file_exists());
        service_->clear_faults();
    }
}

TEST_F(AccountFlows, SessionReachabilityErrorsGoThroughTheCommandErrorText) {
    sign_in_here(service_->issue_token());
    service_->set_fault("/api/ping", Fault::respond(404, R"({"detail":"پیدا نشد"})"));
    EXPECT_EQ(run("session").error(), "پیدا نشد");
    EXPECT_TRUE(session_file_exists());

    // A 401 to the reachability check is the one way session gives the marker.
    service_->set_fault("/api/ping", Fault::respond(401, R"({"detail":"no"})"));
    EXPECT_EQ(run("session").error(), kSessionExpired);
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    EXPECT_EQ(requests_to("/api/dns/app/ping/"), 0u);
}

TEST_F(AccountFlows, SessionFailsWithTheTokenStoresTextWhenItCannotBeRead) {
    ASSERT_TRUE(save_session(data_dir_, user_));
    store_->fail_with(state::StoreError{state::StoreError::Io{"keyring locked"}});
    const auto result = run("session");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              state::StoreError{state::StoreError::Io{"keyring locked"}}.display_text());
    EXPECT_EQ(requests_to("/api/ping"), 0u);
    EXPECT_TRUE(session_file_exists());
}

// The rejected-token rule

TEST_F(AccountFlows, SessionExpiredClearsTokenAndFileButNeverANewerSignIn) {
    const CallError unauthorized{api::ApiError{api::ApiError::Unauthorized{}}};
    sign_in_here("old");
    EXPECT_EQ(map_api_error(unauthorized, context_, std::string("old")), kSessionExpired);
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());

    // Both already gone: still the marker, still nothing there.
    EXPECT_EQ(map_api_error(unauthorized, context_, std::string("old")), kSessionExpired);
    EXPECT_FALSE(session_file_exists());

    // A user file left without its token goes too.
    ASSERT_TRUE(save_session(data_dir_, user_));
    EXPECT_EQ(map_api_error(unauthorized, context_, std::string("old")), kSessionExpired);
    EXPECT_FALSE(session_file_exists());

    // A sign-in stored a new token after the rejected call was sent with the old one: it stays,
    // and the page is not sent back to its sign-in screen.
    sign_in_here("new");
    const std::string rejected(api::kRejectedDefaultText);
    EXPECT_EQ(map_api_error(unauthorized, context_, std::string("old")), rejected);
    EXPECT_EQ(store_->token(), "new");
    EXPECT_TRUE(session_file_exists());
    EXPECT_EQ(map_api_error(unauthorized, context_, std::nullopt), rejected);
    EXPECT_EQ(store_->token(), "new");

    EXPECT_EQ(map_api_error(CallError{CallError::Offline{}}, context_, std::nullopt), kNetworkText);
    EXPECT_EQ(map_api_error(CallError{CallError::RecoveryFailed{"بازگردانی نشد"}}, context_,
                            std::nullopt),
              "بازگردانی نشد");
    EXPECT_EQ(store_->token(), "new");
}

// logout

TEST_F(AccountFlows, LogoutTellsTheServiceThenForgetsTheSignIn) {
    const std::string token = service_->issue_token();
    sign_in_here(token);
    EXPECT_EQ(run("logout").value(), json(nullptr));
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    const auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/dns/app/logout/");
    EXPECT_EQ(requests[0].header("Authorization"), "Token " + token);
    EXPECT_EQ(run("session").value(), json(nullptr));
}

TEST_F(AccountFlows, LogoutOfflineOrWithoutATokenStillAnswersNull) {
    sign_in_here("token");
    service_->set_fault(std::string(standin::kEveryEndpoint), Fault::of(Fault::Action::Drop));
    EXPECT_EQ(run("logout").value(), json(nullptr));
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());

    service_->clear_faults();
    service_->clear_requests();
    EXPECT_EQ(run("logout").value(), json(nullptr));
    const auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);

    // An unreadable token store: no request, still null.
    service_->clear_requests();
    store_->fail_with(state::StoreError{state::StoreError::Io{"locked"}});
    EXPECT_EQ(run("logout").value(), json(nullptr));
    EXPECT_TRUE(service_->requests().empty());
}

// The browser sign-in

TEST_F(AccountFlows, SignsInThroughTheBrowserAndTheCallback) {
    ASSERT_TRUE(run("begin_browser_login"));
    ASSERT_EQ(opened_.size(), 1u);
    const auto page = auth::parse_url(opened_[0]).value();
    EXPECT_EQ(page.path, "/app-auth");
    const std::string callback = follow_sign_in_page();
    deliver(callback);
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0].name, "auth-success");
    EXPECT_EQ(veldrix::json::write_compact(app_.events()[0].payload), user_text_);
    EXPECT_EQ(app_.windows_shown(), 1);
    EXPECT_EQ(load_session(data_dir_), user_);
    ASSERT_TRUE(store_->token());
    EXPECT_EQ(pending_state(), "");

    // The exchange carried the verifier of the challenge, the device and the app version.
    const auto exchange = service_->requests().back();
    const auto body = json::parse(exchange.body);
    EXPECT_EQ(body["app_version"], "1.0.14");
    std::ifstream device_file(data_dir_ / "device_id");
    std::string device_id;
    std::getline(device_file, device_id);
    EXPECT_EQ(body["device_id"], device_id);
    EXPECT_TRUE(is_uuid_v4(device_id));
    EXPECT_EQ(run("session").value(), session_user_json(user_));
}

// A link at the user file's name, pointing out of the data folder: the sign-in replaces the link
// and leaves the file it points to as it was.
TEST_F(AccountFlows, ASignInReplacesALinkAtTheUserFileNeverWritingThroughIt) {
    const fs::path elsewhere = data_dir_.string() + "-elsewhere";
    std::ofstream(elsewhere, std::ios::binary) << "not the program's";
    fs::create_symlink(elsewhere, data_dir_ / kSessionFileName);

    ASSERT_TRUE(run("begin_browser_login"));
    deliver(follow_sign_in_page());
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0].name, "auth-success");

    EXPECT_FALSE(fs::is_symlink(data_dir_ / kSessionFileName));
    EXPECT_EQ(load_session(data_dir_), user_);
    std::ifstream kept(elsewhere, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the program's");
    fs::remove(elsewhere);
}

// A folder at the device identity's name holds nothing the user set: the sign-in moves it aside
// and sends a new identity.
TEST_F(AccountFlows, ASignInMovesAsideAFolderAtTheDeviceIdentity) {
    fs::create_directories(data_dir_ / state::kDeviceIdFile / "kept");

    ASSERT_TRUE(run("begin_browser_login"));
    deliver(follow_sign_in_page());
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0].name, "auth-success") << app_.events()[0].payload;

    const auto device_id = state::read_file(data_dir_ / state::kDeviceIdFile);
    ASSERT_TRUE(device_id);
    EXPECT_EQ(json::parse(service_->requests().back().body)["device_id"], *device_id);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data_dir_)) {
        if (entry.path().filename().string().starts_with("device_id.")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(aside[0] / "kept"));
}

TEST_F(AccountFlows, StoringASignInWaitsForAClearingOfTheOldOne) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string callback = follow_sign_in_page();
    std::unique_lock clearing(*context_.sign_in_lock);
    deliver(callback);
    for (int i = 0; i < 200 && requests_to("/api/dns/app/auth-code/exchange/") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
    clearing.unlock();
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0].name, "auth-success");
    EXPECT_TRUE(store_->token());
}

TEST_F(AccountFlows, ACallbackDeliveredTwiceExchangesOnce) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string callback = follow_sign_in_page();
    handle_deep_link_event(app_, context_, pool_, json::array({callback, callback}).dump());
    ASSERT_TRUE(app_.wait_for_events(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto events = app_.events();
    ASSERT_EQ(events.size(), 2u);
    const bool error_first = events[0].name == "auth-error";
    EXPECT_EQ(events[error_first ? 0 : 1], (RecordingApp::Event{"auth-error", kInvalidSignInText}));
    EXPECT_EQ(events[error_first ? 1 : 0].name, "auth-success");
    EXPECT_EQ(requests_to("/api/dns/app/auth-code/exchange/"), 1u);
}

TEST_F(AccountFlows, RejectsForgedOrUnreadableCallbacksAndKeepsThePendingSignIn) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string state = pending_state();
    const std::string callback = follow_sign_in_page();
    std::string upper = state;
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    // Same length and same bytes, nothing less: the pending state as a prefix, a prefix of it, and
    // one that differs only in its last characters are all refused.
    const std::string last_two_differ =
        state.substr(0, 30) + (state.substr(30) == "00" ? "11" : "00");
    const std::string rejected[] = {
        with_state(callback, "forged"),
        with_state(callback, upper),
        with_state(callback, state + "0"),
        with_state(callback, state.substr(0, state.size() - 1)),
        with_state(callback, last_two_differ),
        "veldrix://auth?state=" + state,
        "veldrix://auth?code=&state=" + state,
        "veldrix://other?code=abc&state=" + state,
        "veldrix://AUTH?code=abc&state=" + state,
        "https://auth?code=abc&state=" + state,
    };
    for (const std::string& url : rejected) {
        deliver(url);
    }
    // Not JSON arrays of URL texts: ignored without an event.
    for (const char* payload : {"", "\"veldrix://auth\"", "[1]", "[\"no url\"]", "[] x", "{}"}) {
        handle_deep_link_event(app_, context_, pool_, payload);
    }
    const auto events = app_.events();
    ASSERT_EQ(events.size(), std::size(rejected));
    for (const auto& event : events) {
        EXPECT_EQ(event, (RecordingApp::Event{"auth-error", kInvalidSignInText}));
    }
    EXPECT_EQ(pending_state(), state);
    EXPECT_EQ(app_.windows_shown(), 0);
    EXPECT_EQ(requests_to("/api/dns/app/auth-code/exchange/"), 0u);

    deliver(callback);
    ASSERT_TRUE(app_.wait_for_events(events.size() + 1));
    EXPECT_EQ(app_.events().back().name, "auth-success");
}

TEST_F(AccountFlows, CancelThenCallbackIsRejected) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string callback = follow_sign_in_page();
    EXPECT_EQ(run("cancel_browser_login").value(), json(nullptr));
    EXPECT_EQ(run("cancel_browser_login").value(), json(nullptr));  // nothing pending: no error
    deliver(callback);
    EXPECT_EQ(app_.events(),
              (std::vector<RecordingApp::Event>{{"auth-error", kInvalidSignInText}}));
    EXPECT_EQ(store_->token(), std::nullopt);
}

TEST_F(AccountFlows, OfTwoBeginsOnlyTheSecondIsAccepted) {
    ASSERT_TRUE(run("begin_browser_login"));
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string first = follow_sign_in_page(0);
    const std::string second = follow_sign_in_page(1);
    const std::string second_state = pending_state();
    deliver(first);
    EXPECT_EQ(app_.events(),
              (std::vector<RecordingApp::Event>{{"auth-error", kInvalidSignInText}}));
    EXPECT_EQ(pending_state(), second_state);
    deliver(second);
    ASSERT_TRUE(app_.wait_for_events(2));
    EXPECT_EQ(app_.events()[1].name, "auth-success");
}

TEST_F(AccountFlows, ABrowserThatCannotOpenFailsButLeavesTheSignInPending) {
    browser_fails_ = true;
    EXPECT_EQ(run("begin_browser_login").error(), kBrowserNotOpenedText);
    EXPECT_NE(pending_state(), "");
}

TEST_F(AccountFlows, ARefusedExchangeReportsItsTextAndStoresNothing) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string callback = follow_sign_in_page();
    service_->set_fault("/api/dns/app/auth-code/exchange/",
                        Fault::respond(401, R"({"detail":"کد نامعتبر"})"));
    deliver(callback);
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0],
              (RecordingApp::Event{"auth-error",
                                   api::ApiError{api::ApiError::Unauthorized{}}.display_text()}));
    EXPECT_EQ(store_->token(), std::nullopt);
    EXPECT_FALSE(session_file_exists());
}

// A token that could never be sent back is refused as an unreadable answer would be: stored, it
// would be dropped at its first use and the user signed out unseen. The tab is a token's to hold.
TEST_F(AccountFlows, AnExchangeAnsweringATokenThatCannotBeSentStoresNothing) {
    const struct {
        std::string token_json;  // as the answer's JSON writes it
        std::string stored;      // empty: refused
    } cases[] = {
        {R"(a\u0001b)", ""},    {R"(token\r\nX-Injected: 1)", ""},     {R"(token\u007f)", ""},
        {R"(to\u0000ken)", ""}, {R"(spaced\ttoken)", "spaced\ttoken"},
    };
    const std::string unreadable = api::ApiError{api::ApiError::Decode{}}.display_text();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].token_json);
        ASSERT_TRUE(run("begin_browser_login"));
        const std::string callback = follow_sign_in_page(i);
        service_->set_fault("/api/dns/app/auth-code/exchange/",
                            Fault::respond(200, R"({"token":")" + cases[i].token_json +
                                                    R"(","user":)" + user_text_ + "}"));
        deliver(callback);
        ASSERT_TRUE(app_.wait_for_events(i + 1));
        if (cases[i].stored.empty()) {
            EXPECT_EQ(app_.events().back(), (RecordingApp::Event{"auth-error", unreadable}));
            EXPECT_EQ(store_->token(), std::nullopt);
            EXPECT_FALSE(session_file_exists());
        } else {
            EXPECT_EQ(app_.events().back().name, "auth-success");
            EXPECT_EQ(store_->token(), cases[i].stored);
        }
        service_->clear_faults();
    }
}

// The token is stored first and the user file after it: a token that cannot be stored leaves no
// user file, and a user file that cannot be written leaves the stored token in place.
TEST_F(AccountFlows, TheTokenIsStoredBeforeTheUserFileAndKeptWhenTheFileCannotBeWritten) {
    const state::StoreError refused{state::StoreError::Win32{5}};
    store_->fail_with(refused);
    ASSERT_TRUE(run("begin_browser_login"));
    deliver(follow_sign_in_page(0));
    ASSERT_TRUE(app_.wait_for_events(1));
    EXPECT_EQ(app_.events()[0], (RecordingApp::Event{"auth-error", refused.display_text()}));
    EXPECT_FALSE(session_file_exists());

    // A folder in the user file's place: the new file cannot be renamed over it.
    store_->fail_with(std::nullopt);
    fs::create_directories(data_dir_ / kSessionFileName / "occupied");
    ASSERT_TRUE(run("begin_browser_login"));
    deliver(follow_sign_in_page(1));
    ASSERT_TRUE(app_.wait_for_events(2));
    const auto failed = app_.events()[1];
    EXPECT_EQ(failed.name, "auth-error");
    // The system's text as every file error shows it, without the path of the user's profile.
    EXPECT_EQ(failed.payload, "خطای فایل: Is a directory");
    const auto token = store_->token();
    ASSERT_TRUE(token);
    EXPECT_TRUE(fs::is_directory(data_dir_ / kSessionFileName / "occupied"));

    // The stored token is the one the service issued: it is accepted, but no user can be read.
    EXPECT_EQ(run("session").value(), json(nullptr));
    EXPECT_EQ(requests_to("/api/dns/app/ping/"), 0u);
    EXPECT_EQ(store_->token(), token);
    fs::remove_all(data_dir_ / kSessionFileName);
    ASSERT_TRUE(save_session(data_dir_, user_));
    EXPECT_EQ(run("session").value(), session_user_json(user_));
}

TEST_F(AccountFlows, ABrokenPendingSignInLockFailsTheCommandsAndRejectsCallbacks) {
    ASSERT_TRUE(run("begin_browser_login"));
    const std::string callback = follow_sign_in_page();
    EXPECT_THROW(context_.pending_login->with([](auto&) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(run("begin_browser_login").error(), kInternalErrorText);
    EXPECT_EQ(run("cancel_browser_login").error(), kInternalErrorText);
    EXPECT_EQ(opened_.size(), 1u);
    deliver(callback);
    EXPECT_EQ(app_.events(),
              (std::vector<RecordingApp::Event>{{"auth-error", kInvalidSignInText}}));
}

}  // namespace
}  // namespace veldrix::commands
