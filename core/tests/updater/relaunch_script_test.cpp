#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"
#include "updater/relaunch_script.h"

namespace veldrix::updater {
namespace {

TEST(RelaunchBatchScript, IsFourLinesWithCrLfThatTakeTheProgramAsItsArgument) {
    EXPECT_EQ(relaunch_batch_script(),
              "@echo off\r\n"
              "ping -n 31 127.0.0.1 >NUL\r\n"
              "tasklist /FI \"IMAGENAME eq %~nx1\" | find /I \"%~nx1\" >NUL\r\n"
              "if errorlevel 1 \"%~1\"\r\n");
}

#ifdef _WIN32
TEST(RelaunchBatchScript, ItsCommandLineQuotesEachPath) {
    EXPECT_EQ(relaunch_batch_command_line(L"C:\\windows\\system32\\cmd.exe",
                                          L"C:\\Temp\\Veldrix\\relaunch.cmd",
                                          L"C:\\Program Files\\Veldrix App\\Veldrix App.exe"),
              L"\"C:\\windows\\system32\\cmd.exe\" /S /C \"\"C:\\Temp\\Veldrix\\relaunch.cmd\" "
              L"\"C:\\Program Files\\Veldrix App\\Veldrix App.exe\"\"");
}
#endif

#ifndef _WIN32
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
