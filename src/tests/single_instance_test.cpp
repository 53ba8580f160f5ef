#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <barrier>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/platform.h"
#include "log/log.h"
#include "qt_test_application.h"
#include "shell/single_instance.h"

namespace veldrix::shell {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test_application();
        ASSERT_TRUE(folder_.isValid());
        name_ = QDir(folder_.path()).filePath("com.bramblewort.veldrix.instance");
        lock_ = platform::path_from_utf8((name_ + ".lock").toStdString());
    }

    QTemporaryDir folder_;
    QString name_;
    std::filesystem::path lock_;
};

TEST(LaunchMessage, RoundTripAndMalformedMessages) {
    const Launch launch{{"/opt/veldrix/veldrix", "veldrix://auth?code=c&state=s", "\xd9\x88"},
                        "/home/user"};
    const auto decoded = decode_launch(encode_launch(launch));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->arguments, launch.arguments);
    EXPECT_EQ(decoded->working_dir, launch.working_dir);
    for (const char* message :
         {"", "garbage", "[]", R"({"arguments":["a"]})", R"({"arguments":["a",1],"cwd":"/"})",
          R"({"arguments":"a","cwd":"/"})"}) {
        EXPECT_FALSE(decode_launch(message)) << message;
    }
}

TEST_F(SingleInstanceTest, LaterStartHandsItsCommandLineToTheFirst) {
    SingleInstance first(name_, lock_);
    QString error;
    ASSERT_EQ(first.claim({{"veldrix"}, "/"}, error), SingleInstance::Outcome::Listening)
        << error.toStdString();
    QSignalSpy received(&first, &SingleInstance::second_instance);

    SingleInstance second(name_, lock_);
    const Launch launch{{"veldrix", "veldrix://auth?code=c&state=s"}, "/tmp"};
    EXPECT_EQ(second.claim(launch, error), SingleInstance::Outcome::HandedOver);

    ASSERT_TRUE(received.wait(5000));
    const auto got = received.at(0).at(0).value<Launch>();
    EXPECT_EQ(got.arguments, launch.arguments);
    EXPECT_EQ(got.working_dir, launch.working_dir);
}

TEST_F(SingleInstanceTest, NameLeftByAKilledInstanceIsTakenOver) {
    // A socket file that nobody listens on any more, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = name_.toLocal8Bit();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance instance(name_, lock_);
    QString error;
    EXPECT_EQ(instance.claim({{"veldrix"}, "/"}, error), SingleInstance::Outcome::Listening)
        << error.toStdString();
}

// The lock only orders starts at the same moment: when its file cannot be created or opened (a
// folder at its name, a missing folder, no path at all), each start logs it and claims the channel
// without the lock.
TEST_F(SingleInstanceTest, ALockThatCannotBeTakenIsLoggedAndTheClaimGoesOn) {
    const std::filesystem::path folder = platform::path_from_utf8(folder_.path().toStdString());
    const auto log_file = folder / "test.log";
    log::start(log_file);
    std::filesystem::create_directory(lock_);
    const std::vector<std::filesystem::path> unusable{
        lock_, folder / "missing" / "channel.lock", {}};
    for (std::size_t i = 0; i < unusable.size(); ++i) {
        SCOPED_TRACE(unusable[i]);
        const QString name = name_ + QString::number(i);
        SingleInstance first(name, unusable[i]);
        QString error;
        ASSERT_EQ(first.claim({{"veldrix"}, "/"}, error), SingleInstance::Outcome::Listening)
            << error.toStdString();
        SingleInstance second(name, unusable[i]);
        EXPECT_EQ(second.claim({{"veldrix"}, "/"}, error), SingleInstance::Outcome::HandedOver)
            << error.toStdString();
    }

    std::ifstream lines(log_file);
    int logged = 0;
    for (std::string line; std::getline(lines, line);) {
        logged += line.find(
                      "[veldrix_lib::shell][WARN] single instance: claiming without the "
                      "lock: cannot open") != std::string::npos;
    }
    EXPECT_EQ(logged, 2 * static_cast<int>(unusable.size()));
}

TEST_F(SingleInstanceTest, StartsAtTheSameMomentLeaveExactlyOneListener) {
    constexpr int kStarts = 8;
    for (int round = 0; round < 10; ++round) {
        const QString name = name_ + QString::number(round);
        std::barrier ready(kStarts);
        std::barrier all_claimed(kStarts);
        std::atomic<int> listening{0};
        std::atomic<int> handed_over{0};
        std::vector<std::thread> starts;
        for (int start = 0; start < kStarts; ++start) {
            starts.emplace_back([&] {
                // Each start lives until all have claimed, as a listening instance keeps running.
                SingleInstance instance(name, lock_);
                QString error;
                ready.arrive_and_wait();
                switch (instance.claim({{"veldrix"}, "/"}, error)) {
                    case SingleInstance::Outcome::Listening:
                        ++listening;
                        break;
                    case SingleInstance::Outcome::HandedOver:
                        ++handed_over;
                        break;
                    case SingleInstance::Outcome::Failed:
                        ADD_FAILURE() << error.toStdString();
                        break;
                }
                all_claimed.arrive_and_wait();
            });
        }
        for (auto& start : starts) {
            start.join();
        }
        ASSERT_EQ(listening, 1) << "round " << round;
        ASSERT_EQ(handed_over, kStarts - 1) << "round " << round;
    }
}

TEST_F(SingleInstanceTest, MessagesThatAreNoLaunchAreIgnored) {
    SingleInstance first(name_, lock_);
    QString error;
    ASSERT_EQ(first.claim({{"veldrix"}, "/"}, error), SingleInstance::Outcome::Listening);
    QSignalSpy received(&first, &SingleInstance::second_instance);

    for (const QByteArray& message : {QByteArray("not json"), QByteArray(2 << 20, ' ')}) {
        QLocalSocket peer;
        peer.connectToServer(name_);
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(message);
        peer.waitForBytesWritten(2000);
        peer.disconnectFromServer();
    }
    EXPECT_FALSE(received.wait(500));
}

}  // namespace
}  // namespace veldrix::shell
