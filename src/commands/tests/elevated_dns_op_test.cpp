#include "elevated_dns_op.h"

#include <gtest/gtest.h>

#include "command_fixture.h"

namespace veldrix::commands {
namespace {

using elevation::ElevationOp;
using elevation::ElevationResult;
using testing::CommandTest;
using testing::Elevation;
using testing::kEthernet;

constexpr char kRefusal[] = "refused by the user";

class ElevatedDnsOpTest : public CommandTest {};

TEST_F(ElevatedDnsOpTest, ApplyGivesTheHelpersSnapshotAndLeavesNoExchangeFile) {
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->snapshot,
              (dns::AdapterDns{kEthernet.guid, kEthernet.friendly_name, "192.168.1.1"}));
    EXPECT_EQ(servers_of(kEthernet), "198.51.100.53");
    EXPECT_TRUE(exchange_files().empty());
}

TEST_F(ElevatedDnsOpTest, EachCallWritesItsOwnRequestFile) {
    std::vector<std::string> requests;
    system_->on_helper_start = [&] {
        for (const auto& name : exchange_files()) {
            if (name.rfind("op-", 0) == 0) {
                requests.push_back(name);
            }
        }
    };
    ASSERT_TRUE(
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal));
    ASSERT_TRUE(
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.54"}, kEthernet, kRefusal));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0], requests[1]);
    for (const auto& name : requests) {
        EXPECT_EQ(name.size(), std::string("op-.json").size() + 36) << name;
    }
}

TEST_F(ElevatedDnsOpTest, ADeclinedPromptGivesTheCallersTextAndChangesNothing) {
    system_->script = {Elevation::Declined};
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, kRefusal);
    EXPECT_FALSE(result.error().helper_started);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(ElevatedDnsOpTest, AHelperThatCannotStartGivesItsText) {
    system_->script = {Elevation::FailsToStart};
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text,
              dns::display_text(dns::DnsError::win32(elevation::kHelperStartFailedText, 5)));
    EXPECT_FALSE(result.error().helper_started);
}

TEST_F(ElevatedDnsOpTest, AFailedWaitSaysTheHelperWasStarted) {
    for (const auto answer : {Elevation::WaitFailsAfterChange, Elevation::WaitFailsBeforeChange}) {
        system_->script = {answer};
        auto result = run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"},
                                          kEthernet, kRefusal);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text,
                  dns::display_text(dns::DnsError::win32(elevation::kHelperWaitFailedText, 6)));
        EXPECT_TRUE(result.error().helper_started);
    }
}

TEST_F(ElevatedDnsOpTest, AFailingHelperIsAResultNotAnError) {
    // A restore without a snapshot is refused by the helper's operation.
    auto result = run_elevated_dns_op(context_, ElevationOp::Restore, {}, std::nullopt, kRefusal);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_FALSE(result->ok);
    EXPECT_TRUE(result->error);
    EXPECT_TRUE(exchange_files().empty());
}

TEST_F(ElevatedDnsOpTest, NoExecutableStartsNoHelper) {
    auto access = std::make_shared<SystemAccess>(*context_.system);
    access->executable = [] {
        return Result<std::filesystem::path, std::string>(fail(std::string("no such file")));
    };
    context_.system = access;
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "no such file");
    EXPECT_FALSE(result.error().helper_started);
    EXPECT_EQ(system_->helper_starts, 0);
}

TEST_F(ElevatedDnsOpTest, AMissingDataFolderIsCreated) {
    context_.data_dir = data_dir_ / "not" / "yet";
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_TRUE(result->ok);
    EXPECT_TRUE(std::filesystem::is_directory(context_.data_dir));
}

TEST_F(ElevatedDnsOpTest, AnUnwritableRequestStartsNoHelper) {
    // The data folder's place is taken by a file.
    std::ofstream(data_dir_ / "file") << "x";
    context_.data_dir = data_dir_ / "file";
    auto result =
        run_elevated_dns_op(context_, ElevationOp::Apply, {"198.51.100.53"}, kEthernet, kRefusal);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().text.empty());
    EXPECT_FALSE(result.error().helper_started);
    EXPECT_EQ(system_->helper_starts, 0);
}

}  // namespace
}  // namespace veldrix::commands
