/*
 * Keeps a simulated set of adapters in a JSON file and serves the DnsBackend calls from it. Every
 * backend call loads the whole file afresh, so a change written by another process shows at the
 * next call. Adapters are found by parsing both GUIDs and comparing the parsed values. set_dns
 * changes one adapter in memory and writes the whole network back through a new temporary file, an
 * fsync and a rename. The file is the only state the calls share; nothing is cached in the object.
 */
#include "dns/simulated_dns_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/text.h"
#include "common/uuid.h"
#include "dns/adapter_guid.h"

namespace veldrix::dns {

namespace {

// Every failure is an Internal error whose text starts with the file's path.
DnsError file_error(const std::filesystem::path& file, const std::string& what) {
    return DnsError::internal("simulated network " + file.string() + ": " + what);
}

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

// The file's bytes; nothing when it does not exist.
Result<std::optional<std::string>, DnsError> read_file(const std::filesystem::path& file) {
    // O_CLOEXEC keeps the descriptor out of any child process started while the file is open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file reads as an empty network; any other open failure, such as a denied
        // permission, is reported instead.
        if (errno == ENOENT) {
            return std::optional<std::string>();
        }
        return fail(file_error(file, errno_text(errno)));
    }
    std::string bytes;
    char chunk[4096];
    while (true) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0) {
            // A read interrupted by a signal is simply tried again rather than treated as a
            // failure.
            if (errno == EINTR) {
                continue;
            }
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd);
            return fail(file_error(file, errno_text(error)));
        }
        if (count == 0) {
            break;
        }
        // A read may return fewer bytes than the chunk holds; the loop ends only at a read of
        // zero, the end of the file.
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(bytes));
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the bytes, so each pass resumes at the offset reached so
        // far.
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Missing folders are made private to the user: the file may sit in the program's data folder.
Status<DnsError> create_private_directories(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    // Builds the path one component at a time: for "/a/b" it tries "/", "/a" and "/a/b". EEXIST is
    // accepted, so folders that already exist are left with their own mode.
    for (const auto& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return fail(DnsError::internal("simulated network folder " + partial.string() + ": " +
                                           errno_text(errno)));
        }
    }
    return {};
}

json::Value network_json(const SimulatedNetwork& network) {
    json::Value value = json::Value::object();
    // best_route is written as null when absent, so the key is always present in the file.
    value["best_route"] =
        network.best_route ? json::Value(*network.best_route) : json::Value(nullptr);
    value["adapters"] = json::Value::array();
    for (const auto& adapter : network.adapters) {
        value["adapters"].push_back(to_json_value(adapter));
    }
    return value;
}

bool same_adapter(std::string_view left, std::string_view right) {
    const auto left_guid = parse_adapter_guid(left);
    const auto right_guid = parse_adapter_guid(right);
    // A text that does not parse matches nothing, not even an identical text.
    return left_guid && right_guid && *left_guid == *right_guid;
}

// Returns the first match, as a pointer into network.adapters that holds only while that vector is
// left unchanged.
AdapterDns* find_adapter(SimulatedNetwork& network, std::string_view guid) {
    for (auto& adapter : network.adapters) {
        if (same_adapter(adapter.guid, guid)) {
            return &adapter;
        }
    }
    return nullptr;
}

}  // namespace

// The pointer parameter carries no data; it only selects this overload. best_route may be absent,
// while adapters is read without Presence::Optional.
Result<SimulatedNetwork, json::ReadError> read_record(const json::Value& value, SimulatedNetwork*) {
    json::RecordReader reader(value, "struct SimulatedNetwork", {"best_route", "adapters"});
    SimulatedNetwork network;
    reader.read("best_route", network.best_route, json::Presence::Optional);
    reader.read("adapters", network.adapters);
    return reader.finish(std::move(network));
}

Result<SimulatedNetwork, DnsError> load_simulated_network(const std::filesystem::path& file) {
    auto bytes = read_file(file);
    if (!bytes) {
        return fail(std::move(bytes).error());
    }
    // No file: an empty network, with no best route and no adapters.
    if (!bytes->has_value()) {
        return SimulatedNetwork{};
    }
    auto value = json::parse_strict(**bytes);
    if (!value) {
        return fail(file_error(file, value.error().description));
    }
    // The null pointer of type SimulatedNetwork* picks the read_record overload above.
    auto network = read_record(*value, static_cast<SimulatedNetwork*>(nullptr));
    if (!network) {
        return fail(file_error(file, network.error().description));
    }
    return std::move(network).value();
}

Status<DnsError> save_simulated_network(const std::filesystem::path& file,
                                        const SimulatedNetwork& network) {
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent; then the temporary file lands in the current folder, beside
    // the file.
    if (!folder.empty()) {
        if (auto created = create_private_directories(folder); !created) {
            return created;
        }
    }
    // A name of its own for every write, so two writers never share a temporary file.
    const std::filesystem::path temporary =
        folder / ("." + file.filename().string() + "." + uuid_v4() + ".tmp");
    // O_EXCL makes open fail on an existing name instead of writing through it, and mode 0600
    // keeps the new file private to the user.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(file_error(file, errno_text(errno)));
    }
    const std::string bytes = json::write_pretty(network_json(network)) + "\n";
    // fsync before the rename puts the new bytes on disk before the name points at them.
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close, because it is the error to report when the write or the fsync failed.
    const int error = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        // After a good write the failure came from rename, so the current errno is the one to
        // report. The temporary file is unlinked so that none is left behind.
        const int failure = written ? errno : error;
        ::unlink(temporary.c_str());
        return fail(file_error(file, errno_text(failure)));
    }
    return {};
}

// A best_route that names no listed adapter is NoActiveConnection, the same as having no best
// route. The guid and name are returned as stored, and name_servers is left empty.
Result<AdapterDns, DnsError> SimulatedDnsBackend::active_adapter() {
    auto network = load_simulated_network(file_);
    if (!network) {
        return fail(std::move(network).error());
    }
    if (network->best_route) {
        if (const AdapterDns* adapter = find_adapter(*network, *network->best_route)) {
            return AdapterDns{adapter->guid, adapter->friendly_name, std::nullopt};
        }
    }
    return fail(DnsError::no_active_connection());
}

Result<std::optional<std::string>, DnsError> SimulatedDnsBackend::get_dns(std::string_view guid) {
    // The GUID is checked before the file is read, so a malformed GUID fails with its parse error
    // even when the file is missing or broken.
    if (auto parsed = parse_adapter_guid(guid); !parsed) {
        return fail(std::move(parsed).error());
    }
    auto network = load_simulated_network(file_);
    if (!network) {
        return fail(std::move(network).error());
    }
    const AdapterDns* adapter = find_adapter(*network, guid);
    if (adapter == nullptr) {
        return fail(DnsError::win32_code(kWin32ErrorNotFound));
    }
    if (!adapter->name_servers || text::trim(*adapter->name_servers).empty()) {
        return std::optional<std::string>();
    }
    return adapter->name_servers;
}

Status<DnsError> SimulatedDnsBackend::set_dns(std::string_view guid,
                                              const std::optional<std::string>& servers) {
    if (auto parsed = parse_adapter_guid(guid); !parsed) {
        return fail(std::move(parsed).error());
    }
    auto network = load_simulated_network(file_);
    if (!network) {
        return fail(std::move(network).error());
    }
    AdapterDns* adapter = find_adapter(*network, guid);
    if (adapter == nullptr) {
        return fail(DnsError::win32_code(kWin32ErrorNotFound));
    }
    // Stored as given: nullopt becomes JSON null, which means automatic DNS. Every other adapter
    // and best_route are written back unchanged.
    adapter->name_servers = servers;
    return save_simulated_network(file_, *network);
}

}  // namespace veldrix::dns
