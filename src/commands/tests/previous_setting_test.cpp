// The rule every way back asks: a record of an adapter is its previous setting only while the
// adapter still carries one of the service's servers, wherever state.json keeps the record.

#include "previous_setting.h"

#include <gtest/gtest.h>

#include <functional>

#include "command_fixture.h"

namespace veldrix::commands {
namespace {

using testing::kEthernet;
using testing::kEthernetPrevious;
using testing::kResolver1;
using testing::kResolver2;
using Texts = std::vector<std::string>;

const dns::AdapterDns kRecorded{kEthernet.guid, "Ethernet", kEthernetPrevious};

TEST(PreviousSetting, ARecordCountsOnlyWhileItsAdapterCarriesAServiceServer) {
    const Texts known{kResolver1, kResolver2};
    struct Place {
        const char* name;
        std::function<void(state::AppState&)> record;
    };
    const Place places[] = {
        {"applied", [](state::AppState& state) { state.applied = kRecorded; }},
        {"pending_apply",
         [](state::AppState& state) {
             state.pending_apply = state::PendingApply{kRecorded, {}};
         }},
        {"other_adapters",
         [](state::AppState& state) {
             state.other_adapters = {{kRecorded, {}}};
         }},
    };
    struct Carried {
        const char* name;
        Texts current;
        std::optional<dns::AdapterDns> previous;
        dns::AdapterDns plan;
    };
    const Carried carried[] = {
        {"the service's servers", {kResolver1, kResolver2}, kRecorded, kRecorded},
        {"one of them beside another", {"10.0.0.9", kResolver2}, kRecorded, kRecorded},
        {"the user's own", {"9.9.9.9"}, std::nullopt, {kEthernet.guid, "Ethernet", "9.9.9.9"}},
        {"automatic", {}, std::nullopt, {kEthernet.guid, "Ethernet", std::nullopt}},
    };
    for (const auto& place : places) {
        for (const auto& c : carried) {
            SCOPED_TRACE(std::string(place.name) + ", the adapter carries " + c.name);
            state::AppState state;
            place.record(state);
            EXPECT_EQ(recorded_setting(state, kEthernet.guid), kRecorded);
            EXPECT_EQ(previous_setting(state, kEthernet.guid, c.current, known), c.previous);
            EXPECT_EQ(restore_plan(state, ActiveAdapterDns{kEthernet, c.current}, known), c.plan);
        }
    }
}

}  // namespace
}  // namespace veldrix::commands
