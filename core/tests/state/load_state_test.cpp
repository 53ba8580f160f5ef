/*
 * Checks load_state against a table of state.json contents. Each case is read from a scratch data
 * folder and compared with the AppState it must give. Any content that is not an accepted form
 * reads as the default AppState rather than as an error. The folder tests separate a missing file,
 * which reads as the default, from one that is present but unreadable, which is an error. They
 * also show that damaged content is copied to kDamagedStateFile before save_state may write over
 * it.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <optional>
#include <string>

#include "print_state.h"
#include "scratch_folder.h"
#include "state/state_file.h"

namespace veldrix::state {
namespace {

// The snapshot that the full fixtures carry under "applied". Its three strings must match
// full_object and kArrayFour character for character, or every_field and the array cases fail.
const dns::AdapterDns kWifi{"{4F1C2A3B-0000-4000-8000-00000000AB01}", "Wi-Fi",
                            "192.168.1.1,8.8.8.8"};

// The AppState that full_object() must read back as. Every declared key is set, so a read that
// drops any one of them compares unequal. pending_apply and other_adapters stay empty.
AppState connected_state() {
    AppState state;
    state.connected = true;
    state.applied = kWifi;
    state.servers = {"10.0.0.1", "10.0.0.2"};
    state.applied_at = "2024-05-01T10:20:30.123+00:00";
    state.known_servers = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    return state;
}

// The least a file can hold and still not fall back: connected plus servers. The
// empty_object_lacks_connected and servers_missing cases show that dropping either key gives the
// default state.
AppState only_connected_and(std::vector<std::string> servers) {
    AppState state;
    state.connected = true;
    state.servers = std::move(servers);
    return state;
}

struct ReadCase {
    std::string name;
    std::optional<std::string> file;  // nothing: no state.json at all
    AppState expected;
};

// The object form with every declared key. extra is spliced in right after "connected", so the
// caller supplies its trailing comma: full_object(R"("version": 2, )") makes "version" the second
// key.
std::string full_object(std::string_view extra = "") {
    return std::string(R"({"connected": true, )") + std::string(extra) +
           R"("applied": {"guid": "{4F1C2A3B-0000-4000-8000-00000000AB01}",
                          "friendly_name": "Wi-Fi", "name_servers": "192.168.1.1,8.8.8.8"},
               "servers": ["10.0.0.1", "10.0.0.2"],
               "applied_at": "2024-05-01T10:20:30.123+00:00",
               "known_servers": ["10.0.0.1", "10.0.0.2", "10.0.0.3"]})";
}

// The array form of the first four fields, by position: connected, the snapshot as [guid,
// friendly_name, name_servers], servers and applied_at. It has no known_servers, which is why
// four_elements clears them.
const std::string kArrayFour =
    R"([true, ["{4F1C2A3B-0000-4000-8000-00000000AB01}", "Wi-Fi", "192.168.1.1,8.8.8.8"],)"
    R"( ["10.0.0.1", "10.0.0.2"], "2024-05-01T10:20:30.123+00:00"])";

std::vector<ReadCase> read_cases() {
    // array_of_four has no fifth element, so it reads with known_servers empty.
    AppState four_elements = connected_state();
    four_elements.known_servers.clear();

    // Object with null name_servers, object missing the key, and a three-element array ending in
    // null must all read as this same snapshot with std::nullopt.
    AppState automatic = only_connected_and({"10.0.0.1"});
    automatic.applied = dns::AdapterDns{"{G}", "اترنت", std::nullopt};

    // Besides the accepted forms, each case here reads as the default state: missing or empty
    // content, wrong types, duplicate declared keys, content after the value, a byte order mark
    // and invalid UTF-8. Undeclared keys are skipped even when nested or repeated inside their own
    // values. A number out of a double's range in one still makes the file fall back.
    return {
        {"no_file", std::nullopt, AppState{}},
        {"empty_file", "", AppState{}},
        {"empty_object_lacks_connected", "{}", AppState{}},
        {"only_connected_and_servers", R"({"connected": true, "servers": ["10.0.0.1"]})",
         only_connected_and({"10.0.0.1"})},
        {"every_field", full_object(), connected_state()},
        {"keys_in_another_order",
         R"({"known_servers": [], "servers": ["10.0.0.1"], "applied_at": null,
             "applied": null, "connected": true})",
         only_connected_and({"10.0.0.1"})},
        {"undeclared_keys_skipped",
         full_object(R"("version": 2, "extra": {"a": [1, {"b": null}]}, "flag": false, )"),
         connected_state()},
        {"automatic_snapshot_null_name_servers",
         R"({"connected": true, "servers": ["10.0.0.1"],
             "applied": {"guid": "{G}", "friendly_name": "اترنت", "name_servers": null}})",
         automatic},
        {"automatic_snapshot_missing_name_servers",
         R"({"connected": true, "servers": ["10.0.0.1"],
             "applied": {"friendly_name": "اترنت", "guid": "{G}"}})",
         automatic},
        {"snapshot_as_array",
         R"({"connected": true, "servers": ["10.0.0.1"], "applied": ["{G}", "اترنت", null]})",
         automatic},
        {"snapshot_array_of_two",
         R"({"connected": true, "servers": ["10.0.0.1"], "applied": ["{G}", "اترنت"]})",
         AppState{}},
        {"array_of_five", kArrayFour.substr(0, kArrayFour.size() - 1) + R"(, ["10.0.0.3"]])",
         [&] {
             AppState state = connected_state();
             state.known_servers = {"10.0.0.3"};
             return state;
         }()},
        {"array_of_four", kArrayFour, four_elements},
        {"array_with_nulls", R"([false, null, [], null])", AppState{}},
        {"array_of_three", R"([true, null, ["10.0.0.1"]])", AppState{}},
        // Well-typed sixth values: only the object form gives a connect under way.
        {"array_of_six_ending_in_null", R"([true, null, ["10.0.0.1"], null, [], null])",
         AppState{}},
        {"array_of_six_ending_in_a_pending_apply",
         R"([true, null, ["10.0.0.1"], null, [],
             {"snapshot": ["{G}", "اترنت", null], "servers": ["10.0.0.1"]}])",
         AppState{}},
        {"records_of_every_place",
         full_object(R"("pending_apply": {"snapshot": ["{G}", "اترنت", null],
                                           "servers": ["10.0.0.1"], "request": "op-1.json"},
                        "other_adapters": [{"servers": ["10.0.0.2"], "note": 1,
                                            "snapshot": ["{H}", "LAN", "10.0.0.9"]},
                                           [["{I}", "Wi-Fi", null], ["10.0.0.3"]]], )"),
         [] {
             // Both record kinds, each in both shapes. The pending_apply object keeps its
             // "request" name. The first other_adapters record is an object whose undeclared
             // "note" is skipped, and the second is the two-element array [snapshot, servers].
             AppState state = connected_state();
             state.pending_apply =
                 PendingApply{{"{G}", "اترنت", std::nullopt}, {"10.0.0.1"}, "op-1.json"};
             state.other_adapters = {{{"{H}", "LAN", "10.0.0.9"}, {"10.0.0.2"}},
                                     {{"{I}", "Wi-Fi", std::nullopt}, {"10.0.0.3"}}};
             return state;
         }()},
        // The version before kept another adapter's record where the connect under way stands:
        // it reads as it was written, for the start to settle.
        {"another_adapters_record_in_pending_apply",
         full_object(R"("pending_apply": {"snapshot": {"guid": "{G}", "friendly_name": "LAN",
                                                        "name_servers": "10.0.0.9"},
                                           "servers": ["10.0.0.1"]}, )"),
         [] {
             // No "request" key is given, so the record is built from snapshot and servers alone.
             // The snapshot's friendly name differs from applied's, and it is kept as written.
             AppState state = connected_state();
             state.pending_apply = PendingApply{{"{G}", "LAN", "10.0.0.9"}, {"10.0.0.1"}};
             return state;
         }()},
        {"other_adapters_null", full_object(R"("other_adapters": null, )"), AppState{}},
        {"other_adapters_record_without_snapshot",
         full_object(R"("other_adapters": [{"servers": []}], )"), AppState{}},
        {"request_as_number",
         full_object(R"("pending_apply": {"snapshot": ["{G}", "x", null], "servers": [],
                                           "request": 1}, )"),
         AppState{}},
        {"trailing_white_space", full_object() + " \t\r\n", connected_state()},
        {"text_after_object", full_object() + " x", AppState{}},
        {"second_value_after_object", full_object() + "{}", AppState{}},
        {"byte_order_mark", "\xEF\xBB\xBF" + full_object(), AppState{}},
        {"nul_and_more_after_object", full_object() + std::string("\0{}", 3), AppState{}},
        {"repeated_key_inside_undeclared_value",
         full_object(R"("extra": {"a": 1, "a": {"b": 2, "b": 3}}, )"), connected_state()},
        {"number_beyond_a_double_in_undeclared_value", full_object(R"("version": 1e400, )"),
         AppState{}},
        {"invalid_utf8_in_text",
         R"({"connected": true, "servers": ["10.0.0.1"], "applied_at": ")"
         "\xC3\x28"
         R"("})",
         AppState{}},
        {"invalid_utf8_in_undeclared_key_value",
         R"({"connected": true, "servers": ["10.0.0.1"], "note": ")"
         "\xFF"
         R"("})",
         AppState{}},
        {"duplicate_servers", R"({"connected": true, "servers": [], "servers": ["10.0.0.1"]})",
         AppState{}},
        {"duplicate_connected", R"({"connected": false, "connected": true, "servers": []})",
         AppState{}},
        {"duplicate_key_inside_snapshot",
         R"({"connected": true, "servers": [],
             "applied": {"guid": "{G}", "guid": "{H}", "friendly_name": "x"}})",
         AppState{}},
        {"connected_as_text", R"({"connected": "true", "servers": []})", AppState{}},
        {"connected_as_number", R"({"connected": 1, "servers": []})", AppState{}},
        {"connected_null", R"({"connected": null, "servers": []})", AppState{}},
        {"servers_null", R"({"connected": true, "servers": null})", AppState{}},
        {"servers_missing", R"({"connected": true})", AppState{}},
        {"servers_with_a_number", R"({"connected": true, "servers": ["10.0.0.1", 3]})", AppState{}},
        {"servers_as_text", R"({"connected": true, "servers": "10.0.0.1"})", AppState{}},
        {"known_servers_null", R"({"connected": true, "servers": [], "known_servers": null})",
         AppState{}},
        {"applied_at_as_number", R"({"connected": true, "servers": [], "applied_at": 5})",
         AppState{}},
        {"snapshot_without_guid",
         R"({"connected": true, "servers": [], "applied": {"friendly_name": "x"}})", AppState{}},
        {"snapshot_as_text", R"({"connected": true, "servers": [], "applied": "x"})", AppState{}},
        {"top_level_text", R"("connected")", AppState{}},
        {"top_level_null", "null", AppState{}},
        {"cut_off", full_object().substr(0, 40), AppState{}},
    };
}

// Each instance gets its own scratch folder from ScratchFolder, so no case sees another's
// state.json.
class LoadState : public ScratchFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(LoadState, ReadsTheFileOrFallsBackToTheDefaultState) {
    const ReadCase& c = GetParam();
    if (c.file) {
        // The no_file case writes nothing, so the data folder itself need not exist.
        put("state.json", *c.file);
    }
    const auto loaded = load_state(data_folder());
    // Every case expects a value, even the damaged ones, so an error here means a fallback case
    // was wrongly treated as unreadable.
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(*loaded, c.expected);
    if (c.file) {
        // A fallback may copy the content beside state.json, but it must not rewrite state.json
        // itself.
        EXPECT_EQ(bytes_of("state.json"), *c.file) << "reading never changes the file";
    }
}

// Case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoadState, ::testing::ValuesIn(read_cases()),
                         [](const auto& info) { return info.param.name; });

class LoadStateFolder : public ScratchFolder {};

TEST_F(LoadStateFolder, OnlyAMissingFileReadsAsTheDefaultState) {
    EXPECT_EQ(load_state(data_folder()).value(), AppState{}) << "no data folder yet";
    std::filesystem::create_directories(data_folder());
    EXPECT_EQ(load_state(data_folder()).value(), AppState{}) << "no state.json";

    // A file that is there but cannot be read may hold the only record of the user's own DNS:
    // its reading fails, so that no caller saves the default over it.
    std::filesystem::create_directories(data_folder() / "state.json");
    // A directory at the file's name exists but cannot be read as a file, so the load gives an
    // error rather than the default.
    EXPECT_FALSE(load_state(data_folder()));
#ifndef _WIN32
    // A link named state.json that points to itself makes opening it loop.
    std::filesystem::remove(data_folder() / "state.json");
    std::filesystem::create_symlink("state.json", data_folder() / "state.json");
    const auto looped = load_state(data_folder());
    ASSERT_FALSE(looped);
    // The expected text is the file-error prefix followed by the system's message for a link loop,
    // with no path in it.
    EXPECT_EQ(StateError{looped.error()}.display_text(),
              "خطای فایل: Too many levels of symbolic links");
#endif
}

#ifdef _WIN32
// What another program (a virus scanner, a backup tool) does for longer than the reads wait.
TEST_F(LoadStateFolder, AFileHeldByAnotherProgramIsAnErrorNotTheDefaultState) {
    put("state.json", full_object());
    // Share mode 0 denies every other open while the handle is held, so load_state cannot read the
    // file at all.
    HANDLE held = CreateFileW((data_folder() / L"state.json").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto loaded = load_state(data_folder());
    CloseHandle(held);
    // Falling back here would let a later save replace a good file that was only held for a
    // moment.
    EXPECT_FALSE(loaded);
    // Once the handle is closed, the same bytes read back in full.
    EXPECT_EQ(load_state(data_folder()).value(), connected_state());
}
#endif

TEST_F(LoadStateFolder, ContentThatIsNoStateIsKeptBesideItBeforeAnythingSavesOverIt) {
    const std::string damaged = R"({"connected": true, "applied": {"guid": "{G}", "friendly_na)";
    put("state.json", damaged);
    EXPECT_EQ(load_state(data_folder()).value(), AppState{});
    // The save must first copy the damaged bytes to kDamagedStateFile, since replacing state.json
    // ends them.
    ASSERT_TRUE(save_state(data_folder(), connected_state()));
    EXPECT_EQ(bytes_of(kDamagedStateFile), damaged);

    // Good content leaves the copy alone; the next damaged content replaces it.
    EXPECT_EQ(load_state(data_folder()).value(), connected_state());
    EXPECT_EQ(bytes_of(kDamagedStateFile), damaged);
    // A cut-off array is also no state; the next load replaces the copy with these bytes.
    put("state.json", "[1, 2");
    EXPECT_EQ(load_state(data_folder()).value(), AppState{});
    EXPECT_EQ(bytes_of(kDamagedStateFile), "[1, 2");

    // Where no copy can be kept, the content still reads as the default state (the way back needs
    // no room), and no save replaces it until a copy can be kept.
    std::filesystem::remove(data_folder() / kDamagedStateFile);
    // A non-empty directory at the copy's name keeps the copy from being written there.
    std::filesystem::create_directories(data_folder() / kDamagedStateFile / "inside");
    EXPECT_EQ(load_state(data_folder()).value(), AppState{});
    // The "[1, 2" content has no copy yet, so the save fails and leaves state.json as it was.
    EXPECT_FALSE(save_state(data_folder(), connected_state()));
    EXPECT_EQ(bytes_of("state.json"), "[1, 2");
    std::filesystem::remove_all(data_folder() / kDamagedStateFile);
    // With the obstacle gone, the save first keeps "[1, 2" as the copy and then writes state.json.
    ASSERT_TRUE(save_state(data_folder(), connected_state()));
    EXPECT_EQ(bytes_of(kDamagedStateFile), "[1, 2");
}

}  // namespace
}  // namespace veldrix::state
