#pragma once
// The stored token for background work that must not wait on the token store for long. A locked
// keyring holds a read until its unlock prompt is answered, however long that takes, and the way
// back must go on meanwhile. Only one read is under way at a time: a caller that comes while a
// read that outlasted its limit still waits on the store waits on that same read, and the first
// caller after it ended takes its answer. The read's thread is detached, never joined.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app_context.h"
#include "common/result.h"
#include "service_client.h"

namespace veldrix::commands {

// A keyring that answers at all answers in well under a second, one started on demand by the bus
// within a second or two. Five seconds leaves room for that and still ends a round of the monitor
// far inside its 60-second tick; it matches the limit of the status probe, which waits for the
// token with dns_lock held.
inline constexpr std::chrono::seconds kTokenWaitLimit{5};

class TokenWait {
public:
    explicit TokenWait(std::chrono::milliseconds limit) : limit_(limit) {}

    // What read_stored_token answered, or nothing when the store has not answered within the limit.
    std::optional<Result<StoredToken, std::string>> read(const AppContext& context);

private:
    struct Read {
        std::optional<Result<StoredToken, std::string>> answer;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        // The last read started, and whether a caller has had its answer.
        std::shared_ptr<Read> current;
        bool taken = false;
    };

    std::chrono::milliseconds limit_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace veldrix::commands
