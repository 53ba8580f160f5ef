#include "session_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/uuid.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;

class SessionFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("veldrix-session-" + uuid_v4());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& bytes) {
        std::ofstream(dir_ / kSessionFileName, std::ios::binary) << bytes;
    }
    std::string read() {
        std::ifstream in(dir_ / kSessionFileName, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path dir_;
};

TEST_F(SessionFile, IsWrittenInItsExactBytesAndReadBackUnchanged) {
    const SessionUser user{-42, "a\"b\\c@example.com", "نام\tکامل \x01 end"};
    ASSERT_TRUE(save_session(dir_, user));
    EXPECT_EQ(read(),
              "{\n"
              "  \"id\": -42,\n"
              "  \"email\": \"a\\\"b\\\\c@example.com\",\n"
              "  \"full_name\": \"نام\\tکامل \\u0001 end\"\n"
              "}");
    EXPECT_EQ(load_session(dir_), user);
    EXPECT_EQ(serialize_session_user(user),
              R"({"id":-42,"email":"a\"b\\c@example.com","full_name":"نام\tکامل \u0001 end"})");

    // A later save replaces a longer file completely.
    ASSERT_TRUE(save_session(dir_, SessionUser{7, "x", "y"}));
    EXPECT_EQ(read(), "{\n  \"id\": 7,\n  \"email\": \"x\",\n  \"full_name\": \"y\"\n}");
}

TEST_F(SessionFile, FollowsTheStrictReadingRules) {
    const SessionUser user{5, "u@example.com", "User"};
    const struct {
        const char* label;
        std::string bytes;
        bool reads;
    } cases[] = {
        {"the pretty form", R"({"id": 5, "email": "u@example.com", "full_name": "User"})", true},
        {"an extra key",
         R"({"id":5,"extra":[1,{"a":2}],"email":"u@example.com","full_name":"User"})", true},
        {"the array form", R"([5, "u@example.com", "User"])", true},
        {"white space around", " \t\r\n[5,\"u@example.com\",\"User\"]\n \r\t ", true},
        {"id 1.0", R"({"id":5.0,"email":"u@example.com","full_name":"User"})", false},
        {"id with an exponent", R"({"id":5e0,"email":"u@example.com","full_name":"User"})", false},
        {"id as a text", R"({"id":"5","email":"u@example.com","full_name":"User"})", false},
        {"id beyond 64 bits", R"({"id":9223372036854775808,"email":"e","full_name":"f"})", false},
        {"email twice", R"({"id":5,"email":"u@example.com","email":"v","full_name":"User"})",
         false},
        {"a missing key", R"({"id":5,"email":"u@example.com"})", false},
        {"email null", R"({"id":5,"email":null,"full_name":"User"})", false},
        {"an array of two", R"([5,"u@example.com"])", false},
        {"an array of four", R"([5,"u@example.com","User",1])", false},
        {"text after the value", R"({"id":5,"email":"u@example.com","full_name":"User"} x)", false},
        {"a second value", R"([5,"u@example.com","User"][])", false},
        {"a byte-order mark", "\xEF\xBB\xBF[5,\"u@example.com\",\"User\"]", false},
        {"not JSON", "id=5", false},
        {"empty", "", false},
        {"a bare number", "5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        if (c.reads) {
            EXPECT_EQ(load_session(dir_), user);
        } else {
            EXPECT_EQ(load_session(dir_), std::nullopt);
        }
    }
    write(R"([-9223372036854775808,"e","f"])");
    EXPECT_EQ(load_session(dir_), (SessionUser{INT64_MIN, "e", "f"}));
}

TEST_F(SessionFile, MissingFileAndFolder) {
    EXPECT_EQ(load_session(dir_), std::nullopt);
    remove_session_file(dir_);  // nothing there: nothing happens

    const fs::path missing = dir_ / "missing";
    const auto saved = save_session(missing, SessionUser{1, "e", "f"});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().description, "No such file or directory")
        << "the system's text, without the path";
    EXPECT_FALSE(fs::exists(missing));

    ASSERT_TRUE(save_session(dir_, SessionUser{1, "e", "f"}));
    remove_session_file(dir_);
    EXPECT_FALSE(fs::exists(dir_ / kSessionFileName));
}

}  // namespace
}  // namespace veldrix::commands
