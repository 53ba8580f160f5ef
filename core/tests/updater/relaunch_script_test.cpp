#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"
#include "scratch_folder.h"
#include "updater/relaunch_script.h"

namespace veldrix::updater {
namespace {

#ifdef _WIN32
constexpr char kExecutable[] = "C:\\Program Files\\Veldrix App\\Veldrix App.exe";
#else
constexpr char kExecutable[] = "/opt/Veldrix App/Veldrix App.exe";
#endif

TEST(RelaunchBatchScript, IsTheLinesWithCrLfAndTheNameAndPathQuoted) {
    EXPECT_EQ(relaunch_batch_script(platform::path_from_utf8(kExecutable)),
              std::string("@echo off\r\n"
                          "chcp 65001 >NUL\r\n"
                          "ping -n 31 127.0.0.1 >NUL\r\n"
                          "tasklist /FI \"IMAGENAME eq Veldrix App.exe\" | find /I \"Veldrix "
                          "App.exe\" >NUL\r\n"
                          "if errorlevel 1 \"") +
                  kExecutable + "\"\r\n");
}

TEST(RelaunchBatchScript, KeepsPersianLettersAsUtf8) {
    const std::string script =
        relaunch_batch_script(platform::path_from_utf8(std::string(kExecutable) + "دی"));
    EXPECT_NE(script.find("IMAGENAME eq Veldrix App.exeدی\""), std::string::npos);
    EXPECT_NE(script.rfind(std::string(kExecutable) + "دی\"\r\n"), std::string::npos);
    EXPECT_NE(script.substr(0, 3), "\xEF\xBB\xBF");
}

#ifndef _WIN32
TEST(RelaunchBatchScript, NamesTheProgramVeldrixWhenItsNameIsNoUnicode) {
    const std::string script = relaunch_batch_script("/opt/bad\xff.exe");
    EXPECT_NE(script.find("IMAGENAME eq veldrix.exe\" | find /I \"veldrix.exe\""),
              std::string::npos);
    EXPECT_NE(script.find("if errorlevel 1 \"/opt/bad\xEF\xBF\xBD.exe\"\r\n"), std::string::npos);
}

TEST(RelaunchShellScript, IsTheSameStepsWithTheNameAndPathAsShellWords) {
    EXPECT_EQ(relaunch_shell_script("/opt/Veldrix App/it's veldrix"),
              "#!/bin/sh\n"
              "sleep 30\n"
              "pidof 'it'\\''s veldrix' >/dev/null\n"
              "if [ $? -ne 0 ]; then exec '/opt/Veldrix App/it'\\''s veldrix'; fi\n");
}
#endif

class RelaunchScriptFile : public elevation::testing::ScratchFolder {};

TEST_F(RelaunchScriptFile, ReplacesAnEarlierScriptInAFolderItCreates) {
    const auto folder = at("Veldrix") / "updates";
    const auto first = write_relaunch_script(folder, kRelaunchBatchName, "first\r\n");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, folder / kRelaunchBatchName);
    ASSERT_TRUE(write_relaunch_script(folder, kRelaunchBatchName, "second\r\n").has_value());
    EXPECT_EQ(read_bytes(*first), "second\r\n");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{kRelaunchBatchName});
}

TEST_F(RelaunchScriptFile, GivesNothingWhenTheFolderCannotBeMade) {
    write_bytes(at("a file"), "");
    EXPECT_FALSE(
        write_relaunch_script(at("a file") / "Veldrix", kRelaunchBatchName, "x").has_value());
}

}  // namespace
}  // namespace veldrix::updater
