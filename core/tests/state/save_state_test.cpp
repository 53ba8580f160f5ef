/*
 * Checks that save_state writes the exact pretty JSON of each WriteCase and that load_state reads
 * it back. Further tests cover replacing earlier content, creating the folder and its parents with
 * owner-only access, path-free error texts and leftover temporary copies. They also cover the rule
 * that bytes no load has copied are kept before they are overwritten, and saves running beside
 * readers or other writers. Most tests end by checking file_names, so a temporary copy left behind
 * fails them. numbered(n) gives states that differ by n and are large enough for a torn write to
 * show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "print_state.h"
#include "scratch_folder.h"
#include "state/state_file.h"

namespace veldrix::state {
namespace {

// bytes is the whole expected file, compared exactly, with no trailing newline.
struct WriteCase {
    std::string name;
    AppState state;
    std::string bytes;
};

std::vector<WriteCase> write_cases() {
    AppState full;
    full.connected = true;
    full.applied = dns::AdapterDns{"{4F1C2A3B-0000-4000-8000-00000000AB01}",
                                   "اتصال \"خانه\" \\ \t\x01", "192.168.1.1,8.8.8.8"};
    full.servers = {"10.0.0.1", "10.0.0.2"};
    full.applied_at = "2024-05-01T10:20:30.123+00:00";
    full.known_servers = {"10.0.0.1"};

    AppState automatic;
    // A std::nullopt name_servers is written as null, not left out.
    automatic.applied = dns::AdapterDns{"{G}", "Ethernet", std::nullopt};
    automatic.known_servers = {"10.0.0.1", "10.0.0.2"};

    // A connect under way: its key follows the five every reader knows.
    AppState pending;
    // pending has no request name, so its record is written without a "request" key.
    pending.known_servers = {"10.0.0.1"};
    pending.pending_apply =
        PendingApply{dns::AdapterDns{"{G}", "Ethernet", "192.168.1.1"}, {"10.0.0.1"}};

    // Connected on Wi-Fi, a connect under way with its request, and two other adapters' records.
    AppState records;
    records.connected = true;
    records.applied = dns::AdapterDns{"{W}", "Wi-Fi", "10.0.0.9"};
    records.servers = {"10.0.0.1"};
    records.pending_apply = PendingApply{dns::AdapterDns{"{W}", "Wi-Fi", "10.0.0.9"},
                                         {"10.0.0.1"},
                                         "op-0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b.json"};
    records.other_adapters = {
        PendingApply{dns::AdapterDns{"{G}", "Ethernet", "192.168.1.1"}, {"10.0.0.1"}},
        PendingApply{dns::AdapterDns{"{L}", "LAN", std::nullopt}, {"10.0.0.1", "10.0.0.2"}}};

    // The five declared keys are always written, in this order, even when null or empty.
    // pending_apply and then other_adapters follow only when set. Nesting adds two spaces of
    // indent per level.
    return {
        {"default_state", AppState{},
         "{\n"
         "  \"connected\": false,\n"
         "  \"applied\": null,\n"
         "  \"servers\": [],\n"
         "  \"applied_at\": null,\n"
         "  \"known_servers\": []\n"
         "}"},
        {"every_field", full,
         "{\n"
         "  \"connected\": true,\n"
         "  \"applied\": {\n"
         "    \"guid\": \"{4F1C2A3B-0000-4000-8000-00000000AB01}\",\n"
         "    \"friendly_name\": \"اتصال \\\"خانه\\\" \\\\ \\t\\u0001\",\n"
         "    \"name_servers\": \"192.168.1.1,8.8.8.8\"\n"
         "  },\n"
         "  \"servers\": [\n"
         "    \"10.0.0.1\",\n"
         "    \"10.0.0.2\"\n"
         "  ],\n"
         "  \"applied_at\": \"2024-05-01T10:20:30.123+00:00\",\n"
         "  \"known_servers\": [\n"
         "    \"10.0.0.1\"\n"
         "  ]\n"
         "}"},
        {"automatic_snapshot", automatic,
         "{\n"
         "  \"connected\": false,\n"
         "  \"applied\": {\n"
         "    \"guid\": \"{G}\",\n"
         "    \"friendly_name\": \"Ethernet\",\n"
         "    \"name_servers\": null\n"
         "  },\n"
         "  \"servers\": [],\n"
         "  \"applied_at\": null,\n"
         "  \"known_servers\": [\n"
         "    \"10.0.0.1\",\n"
         "    \"10.0.0.2\"\n"
         "  ]\n"
         "}"},
        {"pending_apply", pending,
         "{\n"
         "  \"connected\": false,\n"
         "  \"applied\": null,\n"
         "  \"servers\": [],\n"
         "  \"applied_at\": null,\n"
         "  \"known_servers\": [\n"
         "    \"10.0.0.1\"\n"
         "  ],\n"
         "  \"pending_apply\": {\n"
         "    \"snapshot\": {\n"
         "      \"guid\": \"{G}\",\n"
         "      \"friendly_name\": \"Ethernet\",\n"
         "      \"name_servers\": \"192.168.1.1\"\n"
         "    },\n"
         "    \"servers\": [\n"
         "      \"10.0.0.1\"\n"
         "    ]\n"
         "  }\n"
         "}"},
        {"records_of_every_place", records,
         "{\n"
         "  \"connected\": true,\n"
         "  \"applied\": {\n"
         "    \"guid\": \"{W}\",\n"
         "    \"friendly_name\": \"Wi-Fi\",\n"
         "    \"name_servers\": \"10.0.0.9\"\n"
         "  },\n"
         "  \"servers\": [\n"
         "    \"10.0.0.1\"\n"
         "  ],\n"
         "  \"applied_at\": null,\n"
         "  \"known_servers\": [],\n"
         "  \"pending_apply\": {\n"
         "    \"snapshot\": {\n"
         "      \"guid\": \"{W}\",\n"
         "      \"friendly_name\": \"Wi-Fi\",\n"
         "      \"name_servers\": \"10.0.0.9\"\n"
         "    },\n"
         "    \"servers\": [\n"
         "      \"10.0.0.1\"\n"
         "    ],\n"
         "    \"request\": \"op-0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b.json\"\n"
         "  },\n"
         "  \"other_adapters\": [\n"
         "    {\n"
         "      \"snapshot\": {\n"
         "        \"guid\": \"{G}\",\n"
         "        \"friendly_name\": \"Ethernet\",\n"
         "        \"name_servers\": \"192.168.1.1\"\n"
         "      },\n"
         "      \"servers\": [\n"
         "        \"10.0.0.1\"\n"
         "      ]\n"
         "    },\n"
         "    {\n"
         "      \"snapshot\": {\n"
         "        \"guid\": \"{L}\",\n"
         "        \"friendly_name\": \"LAN\",\n"
         "        \"name_servers\": null\n"
         "      },\n"
         "      \"servers\": [\n"
         "        \"10.0.0.1\",\n"
         "        \"10.0.0.2\"\n"
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}"},
    };
}

class SaveState : public ScratchFolder, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SaveState, WritesTheExactFormAndReadsItBack) {
    const WriteCase& c = GetParam();
    // save_state creates the data folder, which the scratch folder does not make in advance.
    ASSERT_TRUE(save_state(data_folder(), c.state).ok());
    EXPECT_EQ(bytes_of("state.json"), c.bytes);
    // Reading the file back must give the same state, so the pretty form and the reader agree on
    // every field.
    EXPECT_EQ(load_state(data_folder()).value(), c.state);
    EXPECT_EQ(file_names(), std::vector<std::string>{"state.json"}) << "no temporary copy is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveState, ::testing::ValuesIn(write_cases()),
                         [](const auto& info) { return info.param.name; });

class SaveStateFiles : public ScratchFolder {
protected:
    // Odd n gives a connected state and even n a disconnected one. The server address and the 200
    // known servers all carry n, so states with different n never compare equal.
    static AppState numbered(int n) {
        AppState state;
        state.connected = n % 2 == 1;
        state.servers = {"10.0.0." + std::to_string(n)};
        // Long enough that a torn write would show.
        state.known_servers.assign(200, "10.1.0." + std::to_string(n));
        return state;
    }
};

TEST_F(SaveStateFiles, ReplacesThePreviousContent) {
    ASSERT_TRUE(save_state(data_folder(), numbered(1)).ok());
    ASSERT_TRUE(save_state(data_folder(), numbered(2)).ok());
    // The second save replaces the first in place; no other file is left in the folder.
    EXPECT_EQ(load_state(data_folder()).value(), numbered(2));
    EXPECT_EQ(file_names(), std::vector<std::string>{"state.json"});
}

TEST_F(SaveStateFiles, CreatesTheDataFolderAndItsParents) {
    const auto nested = data_folder() / "a" / "b";
    // Both missing parents, a and b, are created along with the folder itself.
    ASSERT_TRUE(save_state(nested, numbered(1)).ok());
    EXPECT_EQ(load_state(nested).value(), numbered(1));
#ifndef _WIN32
    for (const auto& folder : {data_folder(), data_folder() / "a", nested}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Each level save_state created must be readable only by its owner, including
        // data_folder() itself.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder << " must not be shared with other users";
    }
#endif
}

TEST_F(SaveStateFiles, FailsWhenTheDataFolderIsAFile) {
    put("blocker", "x");
    // The data folder path names a regular file, so no folder can be made there.
    auto saved = save_state(data_folder() / "blocker", numbered(1));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display_text().rfind("خطای فایل: ", 0), 0u)
        << saved.error().display_text();
    EXPECT_FALSE(saved.error().description.empty());
    // The description is the system's message alone; the path is kept out of it.
    EXPECT_EQ(saved.error().description.find("blocker"), std::string::npos)
        << "the system's text, without the path: " << saved.error().description;
#ifndef _WIN32
    EXPECT_EQ(saved.error().display_text(), "خطای فایل: Not a directory");
#endif
}

TEST_F(SaveStateFiles, FailedReplaceLeavesNoTemporaryCopy) {
    // A non-empty directory at state.json makes the final replace fail after the temporary copy is
    // written.
    std::filesystem::create_directories(data_folder() / "state.json" / "inside");
    auto saved = save_state(data_folder(), numbered(1));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().display_text(), "خطای فایل: " + saved.error().description);
    EXPECT_EQ(saved.error().description.find("state.json"), std::string::npos)
        << "the system's text, without the path: " << saved.error().description;
#ifndef _WIN32
    EXPECT_EQ(saved.error().description, "Is a directory");
#endif
    // The temporary copy is removed on failure, and the directory in the way is left untouched.
    EXPECT_EQ(file_names(), std::vector<std::string>{"state.json"});
    EXPECT_TRUE(std::filesystem::is_directory(data_folder() / "state.json" / "inside"));
}

// A crash between writing a temporary copy and renaming it leaves the copy behind.
TEST_F(SaveStateFiles, LeftoverTemporaryCopiesChangeNothing) {
    ASSERT_TRUE(save_state(data_folder(), numbered(1)).ok());
    // Two temporary names of different shapes, one holding cut-off content and the other an empty
    // object.
    put("state.json.tmp", R"({"connected": true, "serv)");
    put("state.0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b.json.tmp", "{}");

    // The load reads only state.json and ignores both temporary files.
    EXPECT_EQ(load_state(data_folder()).value(), numbered(1));
    ASSERT_TRUE(save_state(data_folder(), numbered(2)).ok());
    EXPECT_EQ(load_state(data_folder()).value(), numbered(2));
    // A later save does not reuse or clear a leftover temporary name.
    EXPECT_EQ(bytes_of("state.json.tmp"), R"({"connected": true, "serv)");
}

// A save ends the bytes of the file it replaces: whatever no load has kept yet is kept first, and
// where that cannot be done the save fails and state.json stays as it was.
TEST_F(SaveStateFiles, NeverEndsBytesThatAreKeptNowhereElse) {
    // copy_blocked puts a non-empty directory at the copy's name, and saved is the outcome each
    // case expects.
    struct Case {
        const char* name;
        std::string bytes;
        bool copy_blocked;
        bool saved;
    };
    const std::string damaged = R"({"connected": true, "applied": {"guid": "{G}", "friendly_na)";
    const Case cases[] = {
        {"content that is no state", damaged, false, true},
        {"content that is no state, its copy refused", damaged, true, false},
        {"a file too large to be read", std::string(kMaxDataFileBytes + 1, ' '), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so a copy kept by an earlier case cannot satisfy
        // a later one.
        std::filesystem::remove_all(data_folder());
        put("state.json", c.bytes);
        if (c.copy_blocked) {
            std::filesystem::create_directories(data_folder() / kDamagedStateFile / "inside");
        }
        EXPECT_EQ(save_state(data_folder(), numbered(1)).ok(), c.saved);
        if (c.saved) {
            EXPECT_EQ(load_state(data_folder()).value(), numbered(1));
            EXPECT_EQ(bytes_of(kDamagedStateFile), c.bytes);
        } else {
            // Read with twice the limit, so that the oversized file can still be compared byte for
            // byte.
            const auto left = read_file(data_folder() / "state.json", 2 * kMaxDataFileBytes);
            EXPECT_TRUE(left && *left == c.bytes) << "state.json was replaced";
        }
    }
}

// Readers of state.json run without the writers' lock: they see the old or the new content, and a
// save never fails because a reader holds the file.
TEST_F(SaveStateFiles, SavesWhileOthersReadAlwaysSucceedAndReadersSeeWholeStates) {
    constexpr int kSaves = 30;
    ASSERT_TRUE(save_state(data_folder(), numbered(0)).ok());
    // The only whole states a reader may see: the first save and the two that alternate in the
    // loop.
    const std::vector<AppState> written = {numbered(0), numbered(1), numbered(2)};

    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn_reads{0};
    std::thread reader([&] {
        while (writing) {
            ++reads;
            // A load result that is not among the three written states counts as torn.
            if (std::count(written.begin(), written.end(), load_state(data_folder()).value()) ==
                0) {
                ++torn_reads;
            }
        }
    });
    int failed_saves = 0;
    for (int i = 0; i < kSaves; ++i) {
        // i runs from 0 to 29, so saves alternate numbered(1) and numbered(2). The last, i = 29,
        // writes numbered(2), which the check after the join expects.
        failed_saves += save_state(data_folder(), numbered(1 + i % 2)).ok() ? 0 : 1;
    }
    // The reader stops only after every save has returned, so its reads overlap the whole loop.
    writing = false;
    reader.join();

    EXPECT_EQ(failed_saves, 0);
    EXPECT_EQ(torn_reads, 0) << "of " << reads << " reads";
    EXPECT_EQ(load_state(data_folder()).value(), numbered(2));
    EXPECT_EQ(file_names(), std::vector<std::string>{"state.json"});
}

// Saves are serialised by their callers, except for the one at start-up; even unserialised saves
// never share a temporary copy or leave a torn state.json.
TEST_F(SaveStateFiles, ConcurrentSavesNeverTearTheFile) {
    constexpr int kWriters = 4;
    constexpr int kSavesEach = 20;
    std::set<std::string> written_forms;
    // The exact bytes each writer's state produces, built with the same serialiser that save_state
    // output is compared against.
    for (int n = 1; n <= kWriters; ++n) {
        written_forms.insert(json::write_pretty(to_json_value(numbered(n))));
    }

    std::atomic<int> failed_saves{0};
    std::vector<std::thread> writers;
    for (int n = 1; n <= kWriters; ++n) {
        // n is captured by value, so each thread keeps saving its own numbered(n).
        writers.emplace_back([&, n] {
            for (int i = 0; i < kSavesEach; ++i) {
                failed_saves += save_state(data_folder(), numbered(n)).ok() ? 0 : 1;
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }

    // After every writer has joined, state.json must equal exactly one writer's whole form, not a
    // mix of several.
    EXPECT_EQ(written_forms.count(bytes_of("state.json")), 1u) << bytes_of("state.json");
    EXPECT_EQ(file_names(), std::vector<std::string>{"state.json"});
#ifndef _WIN32
    // Windows may refuse a replace while another replace holds the file; the state stays whole.
    EXPECT_EQ(failed_saves, 0);
#endif
}

TEST(StateErrorText, IsTheFileSentenceWithTheDescription) {
    // display_text is the file-error prefix followed directly by the description.
    EXPECT_EQ(StateError{"disk full"}.display_text(), "خطای فایل: disk full");
}

}  // namespace
}  // namespace veldrix::state
