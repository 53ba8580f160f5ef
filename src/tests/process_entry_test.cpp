#include <gtest/gtest.h>

#include "process_entry.h"

namespace veldrix {
namespace {

using Arguments = Result<std::vector<std::string>, platform::InvalidArgument>;

struct Outcome {
    int exit_code = -1;
    std::vector<std::string> recogniser_saw;
    bool recogniser_asked = false;
    bool helper_ran = false;
    bool application_ran = false;
    std::vector<std::string> application_saw;
};

// The recogniser claims a command line whose first argument is "--helper", like the elevated
// helper's switch, and that helper run ends with exit code 2.
Outcome enter(const Arguments& arguments) {
    Outcome outcome;
    outcome.exit_code = process_entry(
        arguments, "C:\\Program Files\\Veldrix\\veldrix.exe",
        [&](const std::vector<std::string>& command_line) -> std::optional<HelperRun> {
            outcome.recogniser_asked = true;
            outcome.recogniser_saw = command_line;
            if (command_line.size() > 1 && command_line[1] == "--helper") {
                return HelperRun([&] {
                    outcome.helper_ran = true;
                    return 2;
                });
            }
            return std::nullopt;
        },
        [&](const std::vector<std::string>& command_line) {
            outcome.application_ran = true;
            outcome.application_saw = command_line;
        });
    return outcome;
}

TEST(ProcessEntry, InvalidArgumentEndsWith101BeforeEitherRole) {
    const Outcome outcome = enter(fail(platform::InvalidArgument{1}));
    EXPECT_EQ(outcome.exit_code, 101);
    EXPECT_FALSE(outcome.recogniser_asked);
    EXPECT_FALSE(outcome.helper_ran);
    EXPECT_FALSE(outcome.application_ran);
}

TEST(ProcessEntry, HelperCommandLineRunsTheHelperOnly) {
    const Outcome outcome = enter(std::vector<std::string>{"--helper", "C:\\req.json"});
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_TRUE(outcome.helper_ran);
    EXPECT_FALSE(outcome.application_ran);
    EXPECT_EQ(outcome.recogniser_saw,
              (std::vector<std::string>{"C:\\Program Files\\Veldrix\\veldrix.exe", "--helper",
                                        "C:\\req.json"}))
        << "the recogniser gets the executable first";
}

TEST(ProcessEntry, EveryOtherCommandLineRunsTheApplicationAndEndsWith0) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {},
             {"veldrix://auth?code=c&state=s"},
             {"--apply-dns", "C:\\req.json", "--nonce"},
         }) {
        const Outcome outcome = enter(arguments);
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_TRUE(outcome.application_ran);
        EXPECT_FALSE(outcome.helper_ran);
        EXPECT_EQ(outcome.recogniser_saw.size(), arguments.size() + 1);
        EXPECT_EQ(outcome.application_saw, outcome.recogniser_saw)
            << "the application reads the same command line, the executable first";
    }
}

}  // namespace
}  // namespace veldrix
