#pragma once
// The machine and the shell as the command tests see them: a data folder of their own, the fake
// DNS backend behind the elevated helper's logic run in-process, a fake clock, a token store in
// memory, a recording application handle and the log captured in a file.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_handle.h"
#include "app_context.h"
#include "blocking_credential_store.h"
#include "common/platform.h"
#include "common/uuid.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "elevation/dns_helper.h"
#include "elevation/elevation_records.h"
#include "elevation/exchange_files.h"
#include "elevation/helper_command_line.h"
#include "elevation/helper_launch.h"
#include "fake_dns_backend.h"
#include "log/log.h"
#include "recording_app.h"
#include "service_standin.h"
#include "state/state_file.h"
#include "token/memory_credential_store.h"
#include "token_wait.h"

namespace veldrix::commands::testing {

using commands::RecordingApp;

// One network shared by the program's reads and the helper's changes, as the real adapters are.
struct FakeNetwork {
    std::mutex mutex;
    dns::FakeDnsBackend backend;
};

class SharedBackend : public dns::DnsBackend {
public:
    explicit SharedBackend(std::shared_ptr<FakeNetwork> network) : network_(std::move(network)) {}
    Result<dns::AdapterDns, dns::DnsError> active_adapter() override {
        std::lock_guard lock(network_->mutex);
        return network_->backend.active_adapter();
    }
    Result<std::optional<std::string>, dns::DnsError> get_dns(std::string_view guid) override {
        std::lock_guard lock(network_->mutex);
        return network_->backend.get_dns(guid);
    }
    Status<dns::DnsError> set_dns(std::string_view guid,
                                  const std::optional<std::string>& servers) override {
        std::lock_guard lock(network_->mutex);
        return network_->backend.set_dns(guid, servers);
    }

private:
    std::shared_ptr<FakeNetwork> network_;
};

// How the elevation answers each start of the helper, in turn; once the script is used up the
// helper runs.
// FailsWithoutText: the helper reports a failure and gives no text for it.
// WaitFailsAfterChange / WaitFailsBeforeChange: the helper was started but the wait for it
// failed, once it had changed the adapter / while it had not yet.
enum class Elevation {
    RunsHelper,
    Declined,
    FailsToStart,
    FailsWithoutText,
    WaitFailsAfterChange,
    WaitFailsBeforeChange
};

// A hook of the fake machine that acts on its first call only. Another operation's helper (a
// recovery check's restore, say) may start while the test still waits for the first one: the hook
// must not act again then, and clearing it meanwhile would race with that start.
template <class Hook>
auto first_call_only(Hook hook) {
    return [hook = std::move(hook),
            fired = std::make_shared<std::atomic<bool>>(false)](auto&&... args) {
        if (!fired->exchange(true)) {
            hook(std::forward<decltype(args)>(args)...);
        }
    };
}

struct FakeSystem {
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::mutex mutex;
    std::deque<Elevation> script;
    int helper_starts = 0;
    // Runs before each start of the helper, outside the fake's own lock (a test may block here).
    std::function<void()> on_helper_start;
    // Runs after each helper run, before its exit code reaches the program; it may change the
    // code, the files, or throw to end the program right there.
    std::function<void(const elevation::HelperArgs&, std::uint32_t& exit_code)> on_helper_end;
    // Runs on each reading of the wall clock, outside the fake's own lock; it may throw.
    std::function<void()> on_wall_now;
    std::chrono::steady_clock::time_point monotonic{std::chrono::hours(1000)};
    std::chrono::system_clock::time_point wall =
        std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Each sleep_until call: the instant slept until and the clock when it was called. A test may
    // end the monitor by throwing from on_sleep.
    struct Sleep {
        std::chrono::steady_clock::time_point until;
        std::chrono::steady_clock::time_point called_at;
    };
    std::vector<Sleep> sleeps;
    std::function<void(std::chrono::steady_clock::time_point)> on_sleep;
    bool flush_result = true;
    int flushes = 0;

    void advance(std::chrono::steady_clock::duration by) {
        std::lock_guard lock(mutex);
        monotonic += by;
    }
    std::chrono::steady_clock::time_point now() {
        std::lock_guard lock(mutex);
        return monotonic;
    }

    std::shared_ptr<const SystemAccess> access(const std::shared_ptr<FakeSystem>& self) {
        auto access = std::make_shared<SystemAccess>();
        access->dns_backend = [self] { return std::make_unique<SharedBackend>(self->network); };
        access->executable = [] {
            return Result<std::filesystem::path, std::string>(
                std::filesystem::path("/opt/veldrix"));
        };
        access->helper_launcher =
            [self](const std::filesystem::path& executable,
                   const std::string& parameters) -> Result<std::uint32_t, dns::DnsError> {
            return self->start_helper(executable, parameters);
        };
        access->flush_dns_cache = [self] {
            std::lock_guard lock(self->mutex);
            ++self->flushes;
            return self->flush_result;
        };
        access->monotonic_now = [self] { return self->now(); };
        access->wall_now = [self] {
            std::function<void()> hook;
            {
                std::lock_guard lock(self->mutex);
                hook = self->on_wall_now;
            }
            if (hook) {
                hook();
            }
            std::lock_guard lock(self->mutex);
            return self->wall;
        };
        access->sleep_until = [self](std::chrono::steady_clock::time_point until) {
            std::function<void(std::chrono::steady_clock::time_point)> hook;
            {
                std::lock_guard lock(self->mutex);
                self->sleeps.push_back({until, self->monotonic});
                if (self->monotonic < until) {
                    self->monotonic = until;
                }
                hook = self->on_sleep;
            }
            if (hook) {
                hook(until);
            }
        };
        return access;
    }

    Result<std::uint32_t, dns::DnsError> start_helper(const std::filesystem::path& executable,
                                                      const std::string& parameters) {
        std::function<void()> hook;
        Elevation answer = Elevation::RunsHelper;
        {
            std::lock_guard lock(mutex);
            ++helper_starts;
            hook = on_helper_start;
            if (!script.empty()) {
                answer = script.front();
                script.pop_front();
            }
        }
        if (hook) {
            hook();
        }
        switch (answer) {
            case Elevation::Declined:
                return fail(dns::DnsError::access_denied());
            case Elevation::FailsToStart:
                return fail(dns::DnsError::win32(elevation::kHelperStartFailedText, 5));
            case Elevation::WaitFailsBeforeChange:
                return fail(dns::DnsError::win32(elevation::kHelperWaitFailedText, 6));
            case Elevation::FailsWithoutText:
            case Elevation::WaitFailsAfterChange:
            case Elevation::RunsHelper:
                break;
        }
        auto arguments = elevation::split_windows_arguments(parameters);
        arguments.insert(arguments.begin(), executable.string());
        const auto args = elevation::parse_helper_args(arguments);
        if (!args) {
            return fail(dns::DnsError::internal("not a helper command line"));
        }
        if (answer == Elevation::FailsWithoutText) {
            std::ifstream in(args->request_path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            const auto request = elevation::parse_elevation_request(bytes).value();
            std::ofstream(request.result_path, std::ios::binary)
                << elevation::serialize_elevation_result({false, std::nullopt, std::nullopt});
            return std::uint32_t{1};
        }
        SharedBackend backend(network);
        auto exit_code = static_cast<std::uint32_t>(elevation::run_dns_helper(*args, backend));
        std::function<void(const elevation::HelperArgs&, std::uint32_t&)> end_hook;
        {
            std::lock_guard lock(mutex);
            end_hook = on_helper_end;
        }
        if (end_hook) {
            end_hook(*args, exit_code);
        }
        if (answer == Elevation::WaitFailsAfterChange) {
            return fail(dns::DnsError::win32(elevation::kHelperWaitFailedText, 6));
        }
        return exit_code;
    }
};

inline const dns::AdapterDns kEthernet{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "Ethernet",
                                       std::nullopt};
inline const dns::AdapterDns kWifi{"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "Wi-Fi", std::nullopt};
// The stand-in build's two built-in resolvers.
inline const std::string kResolver1 = "198.51.100.53";
inline const std::string kResolver2 = "198.51.100.54";
// Ethernet's own setting from the start of each test, and the one a test may give Wi-Fi.
inline const std::string kEthernetPrevious = "192.168.1.1";
inline const std::string kWifiPrevious = "10.0.0.1";
// What the helper sets for the stand-in's resolvers.
inline const std::string kServiceList = kResolver1 + "," + kResolver2;
// Nothing listens here: every service call fails at once with a network error.
inline const std::string kUnreachableBase = "http://127.0.0.1:1";

// What a hook of the fake machine throws to end the program right there, as a kill would.
struct Killed {};

// For on_helper_end: what a helper killed between its change and its result leaves, an empty
// result and the exit code of a killed process.
inline void end_helper_before_its_result(const elevation::HelperArgs& args,
                                         std::uint32_t& exit_code) {
    const auto bytes = elevation::read_exchange_file(args.request_path).value();
    std::ofstream(elevation::parse_elevation_request(bytes).value().result_path, std::ios::trunc);
    exit_code = 128 + 9;
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_dir_ =
            platform::temp_dir() / platform::path_from_utf8("veldrix-commands-" + uuid_v4_simple());
        std::filesystem::create_directories(data_dir_);
        restart_log();
        auto& backend = system_->network->backend;
        backend.add_adapter(kEthernet.guid, kEthernet.friendly_name, "192.168.1.1");
        backend.add_adapter(kWifi.guid, kWifi.friendly_name, std::nullopt);
        backend.active_guid = kEthernet.guid;
        credentials_ = std::make_shared<token::MemoryCredentialStore>();
        use_service(kUnreachableBase);
    }
    void TearDown() override {
        if (held_store_) {
            held_store_->release();
        }
        std::error_code ignored;
        std::filesystem::remove_all(data_dir_, ignored);
    }

    // The page's connect, with no address of its own to register, and its disconnect.
    CommandResult connect() { return connect_command(app_, context_, std::nullopt, {}); }
    CommandResult disconnect() { return disconnect_command(app_, context_); }

    // Both adapters on their own settings, nothing recorded, then connected on Ethernet.
    void connect_from_the_start() {
        activate(kEthernet);
        set_servers(kEthernet, kEthernetPrevious);
        set_servers(kWifi, kWifiPrevious);
        write_state(state::AppState{});
        ASSERT_TRUE(connect());
    }

    // Connected: Ethernet carries the service's resolver, applied over 192.168.1.1.
    void connect_ethernet_over_its_own_setting() {
        set_servers(kEthernet, kResolver1);
        state::AppState connected;
        connected.connected = true;
        connected.applied = dns::AdapterDns{kEthernet.guid, kEthernet.friendly_name, "192.168.1.1"};
        connected.servers = {kResolver1};
        write_state(connected);
    }

    // From now on the token store holds every call, as a locked keyring does while its unlock
    // prompt stays open; the token it keeps is the memory store's. Reads that must not wait on it
    // give up at once.
    BlockingCredentialStore& hold_token_store() {
        held_store_ = std::make_shared<BlockingCredentialStore>(credentials_->token());
        context_.credentials = held_store_;
        context_.token_wait = std::make_shared<TokenWait>(std::chrono::milliseconds(0));
        return *held_store_;
    }

    // Points the context at a service base (a stand-in's, or kUnreachableBase).
    void use_service(const std::string& base) {
        context_ =
            make_app_context(data_dir_, base, base, credentials_, system_->access(system_)).value();
    }

    // Runs the command until it ends or a hook of the fake machine kills it (Killed); then the
    // hooks are cleared with what is left of the elevation script.
    template <class Command>
    void run_until_killed(Command command) {
        try {
            (void)command();
        } catch (const Killed&) {
        }
        system_->on_helper_start = nullptr;
        system_->on_helper_end = nullptr;
        system_->on_wall_now = nullptr;
        system_->script.clear();
    }

    dns::FakeDnsBackend& network() { return system_->network->backend; }
    std::optional<std::string> servers_of(const dns::AdapterDns& adapter) {
        std::lock_guard lock(system_->network->mutex);
        return network().lists.at(adapter.guid);
    }
    void set_servers(const dns::AdapterDns& adapter, std::optional<std::string> servers) {
        std::lock_guard lock(system_->network->mutex);
        network().lists[adapter.guid] = std::move(servers);
    }
    void activate(const dns::AdapterDns& adapter) {
        std::lock_guard lock(system_->network->mutex);
        network().active_guid = adapter.guid;
    }

    void write_state(const state::AppState& state) {
        ASSERT_TRUE(state::save_state(data_dir_, state));
    }
    state::AppState read_state() const { return state::load_state(data_dir_).value(); }
    std::string state_bytes() const { return read_file(data_dir_ / "state.json"); }

    // Sends the log to a new file, so that log_lines() starts empty.
    void restart_log() {
        log_file_ = data_dir_ / ("test-" + std::to_string(++log_files_) + ".log");
        log::start(log_file_);
    }

    // The log's messages of the commands' target, each "LEVEL message".
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::ifstream in(log_file_);
        const std::string marker = "[veldrix_lib::commands][";
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find(marker);
            if (at == std::string::npos) {
                continue;
            }
            auto rest = line.substr(at + marker.size());
            const auto close = rest.find("] ");
            lines.push_back(rest.substr(0, close) + " " + rest.substr(close + 2));
        }
        return lines;
    }

    // The files the helper exchange left in the data folder ("op-*", "result-*").
    std::vector<std::string> exchange_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data_dir_)) {
            const auto name = entry.path().filename().string();
            if (name.rfind("op-", 0) == 0 || name.rfind("result-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Starts the local stand-in of the service, points the context at it and stores a token it
    // accepts.
    void start_standin() {
        standin_ = standin::ServiceStandin::start().value();
        use_service(standin_->base_url());
        ASSERT_TRUE(credentials_->set(standin_->issue_token()));
    }

    // Registers the caller's address with the stand-in's account: a connect needs no registration.
    void register_caller_address() {
        standin_->update_account([](standin::Account& account) {
            account.allowed_ips = {{1, account.client_ip}};
        });
    }

    // The requests the stand-in has had for the path.
    std::vector<standin::RecordedRequest> requests_to(std::string_view path) const {
        std::vector<standin::RecordedRequest> found;
        for (auto& request : standin_->requests()) {
            if (request.path == path) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

    static std::string read_file(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path data_dir_;
    std::filesystem::path log_file_;
    int log_files_ = 0;
    std::shared_ptr<FakeSystem> system_ = std::make_shared<FakeSystem>();
    std::shared_ptr<token::MemoryCredentialStore> credentials_;
    std::shared_ptr<BlockingCredentialStore> held_store_;
    RecordingApp app_;
    AppContext context_;
    std::unique_ptr<standin::ServiceStandin> standin_;
};

// The same, with the local stand-in of the service from the start.
class StandinCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        start_standin();
    }
};

}  // namespace veldrix::commands::testing
