#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/owned_file.h"
#include "common/sha256.h"
#include "scoped_variable.h"
#include "scratch_folder.h"
#include "service_standin.h"
#include "updater/installer_download.h"

namespace veldrix::updater {
namespace {

using standin::Fault;
using standin::Installer;
using standin::ServiceStandin;
using testing::ScopedVariable;

constexpr char kVersion[] = "1.0.15";

std::string installer_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

class InstallerDownload : public elevation::testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        standin_ = std::move(ServiceStandin::start()).value();
        installer_ = at("Veldrix") / "Veldrix-1.0.15.exe";
    }
    void TearDown() override {
        standin_.reset();
        ScratchFolder::TearDown();
    }

    std::string release_url() const { return standin_->account().release->url; }

    Status<std::string> download(const std::string& url,
                                 std::chrono::milliseconds stall_limit = kDownloadStallLimit) {
        auto checked = check_download_url(url, standin_->base_url());
        EXPECT_TRUE(checked.ok()) << url;
        DownloadSettings settings{ServiceStandin::certificate_authority_file(), stall_limit};
        const auto client = std::move(DownloadClient::create(settings)).value();
        return download_installer(client, *checked, installer_,
                                  [this](int percent) { events_.push_back(percent); });
    }

    std::unique_ptr<ServiceStandin> standin_;
    std::filesystem::path installer_;
    std::vector<int> events_;
};

TEST_F(InstallerDownload, StreamsAnAnnouncedLengthWithProgressUpTo99) {
    const std::string bytes = installer_bytes(200 * 1024 + 5);
    standin_->publish_release(kVersion, Installer{bytes});

    ASSERT_TRUE(download(release_url()).ok());
    EXPECT_EQ(read_bytes(installer_), bytes);
    ASSERT_GE(events_.size(), 2u);
    EXPECT_TRUE(std::is_sorted(events_.begin(), events_.end()));
    EXPECT_GE(events_.front(), 0);
    EXPECT_EQ(events_.back(), 99);

    // Its own client: the user agent of the client core and nothing of the signed-in user.
    const auto requests = standin_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, ServiceStandin::installer_path(kVersion));
    EXPECT_EQ(requests[0].header("User-Agent"), "Veldrix/1.0.1 (Windows; x86_64)");
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
    EXPECT_FALSE(requests[0].header("X-App-Version").has_value());
}

TEST_F(InstallerDownload, SendsNoProgressWithoutALength) {
    const std::string bytes = installer_bytes(100 * 1024);
    standin_->publish_release(kVersion, Installer{bytes, false});

    ASSERT_TRUE(download(release_url()).ok());
    EXPECT_EQ(read_bytes(installer_), bytes);
    EXPECT_TRUE(events_.empty());
}

TEST_F(InstallerDownload, KeepsTheInstallerPrivate) {
    standin_->publish_release(kVersion);
    ASSERT_TRUE(download(release_url()).ok());
    struct stat folder {};
    ASSERT_EQ(::stat(installer_.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(InstallerDownload, FailsAndLeavesNoFileOnABadAnswer) {
    const std::string bytes = installer_bytes(64 * 1024);
    const std::string path = ServiceStandin::installer_path(kVersion);
    standin_->publish_release(kVersion, Installer{bytes});
    // Once, to the installer itself: only a client that follows it would get the file.
    const auto redirect_once = [this](int status) {
        Fault fault = Fault::redirect(release_url(), status);
        fault.times = 1;
        return fault;
    };
    const std::vector<std::pair<std::string, Fault>> cases{
        {"found", redirect_once(302)},
        {"moved permanently", redirect_once(301)},
        {"temporary redirect", redirect_once(307)},
        {"permanent redirect", redirect_once(308)},
        {"not found", Fault::respond(404, "{\"detail\": \"Not found.\"}")},
        {"server error", Fault::respond(500, "oops", "text/plain")},
        {"cut short", Fault::cut_off(200, bytes.substr(0, 1000))},
        {"dropped", Fault::of(Fault::Action::Drop)},
    };
    for (const auto& [name, fault] : cases) {
        standin_->clear_requests();
        standin_->set_fault(path, fault);
        EXPECT_FALSE(download(release_url()).ok()) << name;
        EXPECT_FALSE(std::filesystem::exists(installer_)) << name;
        EXPECT_EQ(standin_->requests().size(), 1u) << name;
        standin_->clear_faults();
    }
}

TEST_F(InstallerDownload, AnEmptyInstallerComesEmptyWithoutProgress) {
    for (const bool announce_length : {true, false}) {
        standin_->publish_release(kVersion, Installer{"", announce_length});
        ASSERT_TRUE(download(release_url(), std::chrono::milliseconds(500)).ok())
            << announce_length;
        EXPECT_EQ(read_bytes(installer_), "");
        EXPECT_TRUE(events_.empty());
    }
}

TEST_F(InstallerDownload, ReplacesAnEarlierFileOfTheSameName) {
    std::filesystem::create_directories(installer_.parent_path());
    write_bytes(installer_, installer_bytes(300 * 1024));
    standin_->publish_release(kVersion, Installer{"short"});
    ASSERT_TRUE(download(release_url()).ok());
    EXPECT_EQ(read_bytes(installer_), "short");
}

TEST_F(InstallerDownload, GivesUpOnATransferThatStalls) {
    standin_->publish_release(kVersion);
    // Stalled in the body, or before any answer at all.
    for (const Fault& fault :
         {Fault::cut_off(200, installer_bytes(1000), true), Fault::of(Fault::Action::Hang)}) {
        standin_->set_fault(ServiceStandin::installer_path(kVersion), fault);
        EXPECT_FALSE(download(release_url(), std::chrono::milliseconds(500)).ok());
        EXPECT_FALSE(std::filesystem::exists(installer_));
        standin_->clear_faults();
    }
}

TEST_F(InstallerDownload, NeverCutsASlowTransferThatKeepsMoving) {
    // Five chunks 400 ms apart: longer in all than the stall limit, never that long without a byte.
    const std::string bytes = installer_bytes(5 * standin::kInstallerChunkSize);
    standin_->publish_release(kVersion, Installer{bytes, true, std::chrono::milliseconds(400)});
    ASSERT_TRUE(download(release_url(), std::chrono::milliseconds(1000)).ok());
    EXPECT_EQ(read_bytes(installer_), bytes);
}

TEST_F(InstallerDownload, TrustsOnlyTheAuthoritiesItWasGiven) {
    standin_->publish_release(kVersion);
    auto checked = check_download_url(release_url(), standin_->base_url());
    const auto client = std::move(DownloadClient::create()).value();
    EXPECT_FALSE(download_installer(client, *checked, installer_, [](int) {}).ok());
    EXPECT_FALSE(std::filesystem::exists(installer_));
}

TEST_F(InstallerDownload, SendsNoCredentialsThatTheAddressHolds) {
    standin_->publish_release(kVersion, Installer{"bytes"});
    const std::string url =
        "https://user:secret@127.0.0.1:" + std::to_string(standin_->tls_port()) +
        ServiceStandin::installer_path(kVersion);
    ASSERT_TRUE(download(url).ok());
    EXPECT_EQ(read_bytes(installer_), "bytes");
    const auto requests = standin_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
}

TEST_F(InstallerDownload, GoesNowhereButToTheServiceWhateverProxyTheSystemNames) {
    standin_->publish_release(kVersion, Installer{"bytes"});
    // A proxy that takes connections and never answers.
    OwnedDescriptor proxy(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(proxy.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(proxy.get(), 8), 0);
    ASSERT_EQ(::getsockname(proxy.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::vector<std::unique_ptr<ScopedVariable>> environment;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        environment.push_back(std::make_unique<ScopedVariable>(name, proxy_url.c_str()));
    }
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        environment.push_back(std::make_unique<ScopedVariable>(name, nullptr));
    }

    EXPECT_TRUE(download(release_url(), std::chrono::milliseconds(500)).ok());
    EXPECT_EQ(standin_->requests().size(), 1u);
    pollfd connection{proxy.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&connection, 1, 0), 0) << "the proxy was asked";
}

}  // namespace
}  // namespace veldrix::updater
