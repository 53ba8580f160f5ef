// check_update and install_update against the local stand-in of the service, with the process's
// end injected: it throws ProcessEnded, so a test sees the exit code and that no answer came.

#include "update_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "api/page_json.h"
#include "command_fixture.h"
#include "common/sha256.h"
#include "service_client.h"
#include "service_standin.h"
#include "session_file.h"
#include "updater/relaunch_script.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;
using standin::Fault;
using standin::Installer;
using standin::ServiceStandin;
using testing::CommandTest;

// Error texts the commands must return word for word; several cases below share them, and
// install_update repeats some of check_update's.
constexpr char kNetworkText[] = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";
constexpr char kUpToDateText[] = "برنامه به‌روز است.";
constexpr char kForeignUrlText[] = "آدرس دانلود آپدیت معتبر نیست.";
constexpr char kDownloadFailedText[] = "دانلود آپدیت ناموفق بود. دوباره تلاش کنید.";
constexpr char kDamagedInstallerText[] = "فایل آپدیت سالم نیست و حذف شد.";

// Thrown by the injected end_process, so install_update stops at the point where it would end the
// process, and install() can report the exit code instead of an answer.
struct ProcessEnded {
    int exit_code;
};

class UpdateCommandsTest : public CommandTest {
protected:
    // Order matters: the ServiceStandin must be running before use_service points the commands at
    // its address, and the issued token must be stored so the release lookup is authorized.
    void SetUp() override {
        CommandTest::SetUp();
        standin_ = ServiceStandin::start().value();
        use_service(standin_->base_url());
        ASSERT_TRUE(credentials_->set(standin_->issue_token()));
        folder_ = data_dir_ / "updates";
        // folder_ is not created here, so files_in_folder treats a missing folder as empty.
        settings_.installer_folder = [this] { return Result<fs::path, std::string>(folder_); };
        // The download trusts the ServiceStandin's certificate authority file, which is what lets
        // the TLS address used for installers be reached.
        settings_.download = {ServiceStandin::certificate_authority_file(),
                              std::chrono::milliseconds(500)};
        // Throwing instead of exiting keeps the test process alive; the exception passes through
        // install_update and is caught in install().
        settings_.end_process = [](int exit_code) { throw ProcessEnded{exit_code}; };
    }

    // Dereferences account.release, so it may only be called after publish_release has put a
    // release on the account.
    void change_release(const std::function<void(standin::Release&)>& change) {
        standin_->update_account([&](standin::Account& account) { change(*account.release); });
    }
    // The name is built from the version verbatim, e.g. "1.0.15" gives Veldrix-1.0.15.exe; the
    // blank-version test relies on this.
    fs::path installer() const { return folder_ / "Veldrix-1.0.15.exe"; }

    // The answer of install_update, or the exit code when the process ended instead.
    struct Outcome {
        std::optional<CommandResult> answer;
        std::optional<int> exit_code;
    };
    // Exactly one member of the Outcome is set: the answer when install_update returned, the exit
    // code when it threw ProcessEnded.
    Outcome install() {
        try {
            return {install_update(app_, context_, settings_), std::nullopt};
        } catch (const ProcessEnded& ended) {
            return {std::nullopt, ended.exit_code};
        }
    }
    // Records a failure both when the process ended and when the answer was ok, and then returns
    // an empty string so the caller's comparison fails as well.
    std::string install_failure() {
        auto outcome = install();
        EXPECT_TRUE(outcome.answer.has_value()) << "the process ended";
        if (!outcome.answer || outcome.answer->ok()) {
            ADD_FAILURE() << "no failure";
            return {};
        }
        return outcome.answer->error();
    }
    // Reads every event the app has recorded so far, in order, so the percents of earlier install
    // calls in the same test are included.
    std::vector<int> progress_events() const {
        std::vector<int> percents;
        for (const auto& event : app_.events()) {
            if (event.name == "update-progress") {
                percents.push_back(event.payload.get<int>());
            }
        }
        return percents;
    }
    // What the stand-in's installer noted of the arguments it was started with, once it has.
    static std::string arguments_recorded_by(const fs::path& installer) {
        // The installer writes its arguments beside itself, asynchronously after the process was
        // told to end, so this polls up to 200 times at 50 ms, about 10 s, and then reads whatever
        // exists.
        const fs::path arguments = installer.native() + ".arguments";
        for (int i = 0; i < 200 && !fs::exists(arguments); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return read_file(arguments);
    }
    std::vector<std::string> files_in_folder() const {
        std::vector<std::string> names;
        if (fs::exists(folder_)) {
            for (const auto& entry : fs::directory_iterator(folder_)) {
                names.push_back(entry.path().filename().string());
            }
        }
        // Sorted so comparisons against expected lists do not depend on directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<ServiceStandin> standin_;
    fs::path folder_;
    UpdateSettings settings_;
};

TEST_F(UpdateCommandsTest, CheckUpdateAnswersOnlyANewerRelease) {
    // With no release published the answer is JSON null.
    EXPECT_EQ(check_update(app_, context_).value(), nullptr) << "no release";

    standin_->publish_release("1.0.15");
    const auto release = standin_->account().release.value();
    // url and sha256 come from the published release, so only the other fields are fixed here, in
    // the compact output's key order.
    EXPECT_EQ(json::write_compact(check_update(app_, context_).value()),
              R"({"version":"1.0.15","url":")" + release.url + R"(","sha256":")" + release.sha256 +
                  R"(","changelog":"رفع اشکال‌ها و بهبود پایداری",)"
                  R"("mandatory":false,"published_at":"2026-01-01T00:00:00Z"})");

    // None of these is offered: 1.0.14 is not newer than 1.0.15, a suffix or a leading v is not
    // accepted, and 1.0.9 shows the comparison is numeric, since as text "1.0.9" sorts after
    // "1.0.15".
    for (const std::string version : {"1.0.14", "1.0.15-beta", "v2.0.0", "1.0.9"}) {
        change_release([&](standin::Release& offered) { offered.version = version; });
        EXPECT_EQ(check_update(app_, context_).value(), nullptr) << version;
    }
    // check_update sends no events, whatever it answers.
    EXPECT_TRUE(app_.events().empty());
}

TEST_F(UpdateCommandsTest, CheckUpdateGivesTheCallsErrorText) {
    const std::string path(api::kLatestReleasePath);
    const std::vector<std::pair<Fault, std::string>> cases{
        {Fault::respond(400, R"({"detail":"نسخه شما پشتیبانی نمی‌شود."})"),
         "نسخه شما پشتیبانی نمی‌شود."},
        {Fault::respond(503, "down", "text/plain"),
         "سرور موقتاً در دسترس نیست. کمی بعد دوباره تلاش کنید."},
        {Fault::respond(200, R"({"version":"1.0.15","url":"u","sha256":"s","changelog":null,)"
                             R"("mandatory":false,"published_at":"p"})"),
         "پاسخ سرور قابل خواندن نبود."},
        {Fault::of(Fault::Action::Drop), kNetworkText},
    };
    // Each fault on the latest-release path gives the same text from both commands, so
    // install_update looks up the release the same way; faults are cleared before the next case.
    for (const auto& [fault, text] : cases) {
        standin_->set_fault(path, fault);
        EXPECT_EQ(check_update(app_, context_).error(), text);
        EXPECT_EQ(install_failure(), text);
        standin_->clear_faults();
    }
}

TEST_F(UpdateCommandsTest, ARejectedTokenSignsOutAndEndsTheCooldown) {
    std::ofstream(data_dir_ / kSessionFileName) << R"({"id":1,"email":"a@b.c","full_name":"A"})";
    // The cooldown mark is set first so the test can see that a rejected token clears it.
    context_.recovery_cooldown->with([](auto& mark) { mark = std::chrono::steady_clock::now(); });
    standin_->set_fault(std::string(api::kLatestReleasePath),
                        Fault::respond(401, R"({"detail":"Invalid token."})"));

    // A 401 removes the stored token and the session file and empties the cooldown mark, all from
    // one call.
    EXPECT_EQ(check_update(app_, context_).error(), kSessionExpired);
    EXPECT_EQ(credentials_->get().value(), std::nullopt);
    EXPECT_FALSE(fs::exists(data_dir_ / kSessionFileName));
    EXPECT_FALSE(context_.recovery_cooldown->with([](auto& mark) { return mark; }).value());
    EXPECT_EQ(install_failure(), kSessionExpired);
}

TEST_F(UpdateCommandsTest, InstallUpdateRefusesBeforeDownloading) {
    EXPECT_EQ(install_failure(), "نسخه جدیدی برای نصب موجود نیست.");

    standin_->publish_release("1.0.15");
    const std::string tls = standin_->tls_base_url();
    const std::string port = std::to_string(standin_->tls_port());
    struct Case {
        std::string version;
        std::string url;
        std::string text;
    };
    // Only the exact TLS base address is accepted: a relative or empty URL is invalid, while the
    // plain base, https localhost on the same port, or userinfo before localhost count as foreign.
    const std::vector<Case> cases{
        {"1.0.14", tls + "/x.exe", kUpToDateText},
        {"1.0.15-beta", tls + "/x.exe", kUpToDateText},
        {"1.0.15", "/downloads/Veldrix-1.0.15.exe", "آدرس دانلود معتبر نیست."},
        {"1.0.15", "", "آدرس دانلود معتبر نیست."},
        {"1.0.15", standin_->base_url() + "/x.exe", kForeignUrlText},
        {"1.0.15", "https://localhost:" + port + "/x.exe", kForeignUrlText},
        {"1.0.15", "https://127.0.0.1@localhost:" + port + "/x.exe", kForeignUrlText},
    };
    for (const auto& c : cases) {
        change_release([&](standin::Release& offered) {
            offered.version = c.version;
            offered.url = c.url;
        });
        EXPECT_EQ(install_failure(), c.text) << c.version << " " << c.url;
    }
    EXPECT_TRUE(files_in_folder().empty());
    // One request per install call, the release lookup, plus the first call's: no case reached a
    // download.
    EXPECT_EQ(standin_->requests().size(), cases.size() + 1) << "no download was asked for";
}

TEST_F(UpdateCommandsTest, AFailedDownloadLeavesNoInstaller) {
    const std::string path = ServiceStandin::installer_path("1.0.15");
    standin_->publish_release("1.0.15");
    // Once, to the installer itself: only a client that follows it would get the file.
    Fault redirect = Fault::redirect(standin_->account().release->url);
    // Only the first request is redirected, so a client that followed it would get the file on its
    // second request; one request to the path proves it did not.
    redirect.times = 1;
    const std::vector<std::pair<std::string, Fault>> cases{
        {"redirect", redirect},
        {"not found", Fault::respond(404, R"({"detail":"Not found."})")},
        {"cut short", Fault::cut_off(200, std::string(1000, 'x'))},
        {"stalled", Fault::cut_off(200, std::string(1000, 'x'), true)},
    };
    for (const auto& [name, fault] : cases) {
        standin_->clear_requests();
        standin_->set_fault(path, fault);
        // Each case leaves no partial file, and the count of exactly one request shows no retry.
        EXPECT_EQ(install_failure(), kDownloadFailedText) << name;
        EXPECT_TRUE(files_in_folder().empty()) << name;
        const auto requests = standin_->requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const auto& request) { return request.path == path; }),
                  1)
            << name;
        standin_->clear_faults();
    }
}

TEST_F(UpdateCommandsTest, AWrongDigestDeletesTheInstallerAndNeverReaches100) {
    // 100 KiB gives progress events along the way; the digest of 64 'a' characters cannot match
    // it.
    standin_->publish_release("1.0.15", Installer{std::string(100 * 1024, 'i')});
    change_release([](standin::Release& offered) { offered.sha256 = std::string(64, 'a'); });

    EXPECT_EQ(install_failure(), kDamagedInstallerText);
    EXPECT_TRUE(files_in_folder().empty());
    const auto events = progress_events();
    ASSERT_FALSE(events.empty());
    // The last event is 99, so 100 is only sent after the digest is checked.
    EXPECT_EQ(events.back(), 99);
}

TEST_F(UpdateCommandsTest, FailuresAfterTheCheckKeepTheInstaller) {
    standin_->publish_release("1.0.15");
    // A copy of the real SystemAccess whose executable lookup fails; the original is kept to put
    // back afterwards.
    auto system = std::make_shared<SystemAccess>(*context_.system);
    system->executable = [] { return Result<fs::path, std::string>(fail(std::string("gone"))); };
    const auto real_system = context_.system;
    context_.system = system;
    EXPECT_EQ(install_failure(), "مسیر فایل اجرایی برنامه پیدا نشد.");
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Veldrix-1.0.15.exe"});
    // The failure comes after download and verification: 100 was sent and the installer stays.
    EXPECT_EQ(progress_events().back(), 100);

    context_.system = real_system;
    standin_->publish_release("1.0.15", Installer{"\x7f"
                                                  "not a program"});
    // A body that is no program fails to start; the folder then holds only the installer, so no
    // relaunch script was written.
    EXPECT_EQ(install_failure(), "اجرای نصب آپدیت ممکن نشد.");
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Veldrix-1.0.15.exe"}) << "no script";
}

TEST_F(UpdateCommandsTest, InstallUpdateStartsTheInstallerAndEndsTheProcess) {
    standin_->publish_release("1.0.15", Installer{Installer{}.body + std::string(100 * 1024, '#')});

    // A successful install gives the page no answer; the process ends with code 0.
    const Outcome outcome = install();
    EXPECT_FALSE(outcome.answer.has_value()) << "the page got an answer";
    EXPECT_EQ(outcome.exit_code, 0);

    const auto events = progress_events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), 100);
    EXPECT_EQ(events[events.size() - 2], 99);
    // Progress rises through values up to 99, then 99 and 100 are the last two.
    EXPECT_TRUE(std::all_of(events.begin(), events.end() - 1, [](int p) { return p <= 99; }));

    // The installer was started with /S and /R, one per line.
    EXPECT_EQ(arguments_recorded_by(installer()), "/S\n/R\n");
    EXPECT_EQ(read_file(folder_ / updater::kRelaunchShellName),
              updater::relaunch_shell_script("/opt/veldrix"));
}

TEST_F(UpdateCommandsTest, WithoutALengthOnly100IsSent) {
    // The false flag publishes without a length, so no percentages can be computed and only 100 is
    // sent.
    standin_->publish_release("1.0.15", Installer{Installer{}.body, false});
    EXPECT_EQ(install().exit_code, 0);
    EXPECT_EQ(progress_events(), std::vector<int>{100});
}

// An empty installer announced with its length of 0 is downloaded and verified like any other,
// with no progress on the way; it is no program, so it does not start, and it stays.
TEST_F(UpdateCommandsTest, AnEmptyInstallerPassesItsDigestAndFailsToStart) {
    standin_->publish_release("1.0.15", Installer{"", true});
    EXPECT_EQ(install_failure(), "اجرای نصب آپدیت ممکن نشد.");
    EXPECT_EQ(progress_events(), std::vector<int>{100});
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Veldrix-1.0.15.exe"});
    EXPECT_EQ(read_file(installer()), "");
}

// A version with a blank before it is still newer; the blank is part of the installer's name and
// of the address the service gives, which is fetched with the blank percent-encoded.
TEST_F(UpdateCommandsTest, ABlankBeforeTheVersionStaysInTheInstallersName) {
    standin_->publish_release(" 1.0.15");
    ASSERT_NE(standin_->account().release->url.find("Veldrix- 1.0.15.exe"), std::string::npos);
    EXPECT_EQ(install().exit_code, 0);
    const fs::path installer = folder_ / "Veldrix- 1.0.15.exe";
    EXPECT_TRUE(fs::exists(installer));
    const auto requests = standin_->requests();
    ASSERT_FALSE(requests.empty());
    // The download is the last request; its target shows the blank sent as %20.
    EXPECT_EQ(requests.back().target, "/downloads/Veldrix-%201.0.15.exe");
    EXPECT_EQ(arguments_recorded_by(installer), "/S\n/R\n");
}

TEST_F(UpdateCommandsTest, ASecondInstallationWhileOneRunsIsRefused) {
    // Four chunks with a 300 ms delay keep the first download running long enough for the second
    // call to meet it.
    const std::string body = Installer{}.body + std::string(4 * standin::kInstallerChunkSize, '#');
    standin_->publish_release("1.0.15", Installer{body, true, std::chrono::milliseconds(300)});
    auto first = std::async(std::launch::async, [this] { return install(); });
    const std::string path = ServiceStandin::installer_path("1.0.15");
    const auto downloading = [&] {
        const auto requests = standin_->requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& request) { return request.path == path; });
    };
    // Polls without a time limit until the first install has asked for the installer.
    while (!downloading()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The second call fails as a download failure without disturbing the first: it still ends the
    // process, and the installer holds the full body.
    EXPECT_EQ(install_failure(), kDownloadFailedText);
    EXPECT_EQ(first.get().exit_code, 0);
    EXPECT_EQ(read_file(installer()), body);
}

}  // namespace
}  // namespace veldrix::commands
