/*
 * Starts the helper directly on Linux: the parameter text is split as Windows would split it, the
 * executable is prepended as argv[0], and the child is spawned and awaited. The exit status is
 * mapped to a number, with a signal-ended child reported as 128 plus the signal number.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "common/platform.h"
#include "elevation/helper_command_line.h"
#include "elevation/helper_launch.h"

extern char** environ;

namespace veldrix::elevation {
namespace {

Result<std::uint32_t, dns::DnsError> start_and_wait(const std::filesystem::path& executable,
                                                    const std::string& parameters) {
    std::vector<std::string> arguments = split_windows_arguments(parameters);
    // The parameter text lacks the program's name, so the executable's path becomes argv[0].
    arguments.insert(arguments.begin(), executable.native());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        // argv points into the strings of arguments, which is not changed again before the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // Only the standard streams: a helper that outlives the program must not keep its sockets,
    // its single-instance lock or anything else the program had open without O_CLOEXEC.
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    int started = ::posix_spawn_file_actions_init(&actions);
    if (started == 0) {
        // In the child, every descriptor from 3 upward is closed. A failure of init or of this
        // call is reported like a failed spawn, with its error number.
        started = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (started == 0) {
            started =
                ::posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
        }
        ::posix_spawn_file_actions_destroy(&actions);
    }
    if (started != 0) {
        return fail(
            dns::DnsError::win32(kHelperStartFailedText, static_cast<std::uint32_t>(started)));
    }
    int status = 0;
    // Only EINTR is retried; any other wait failure is reported with errno.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return fail(
                dns::DnsError::win32(kHelperWaitFailedText, static_cast<std::uint32_t>(errno)));
        }
    }
    if (WIFSIGNALED(status)) {
        // For example, a helper killed by signal 9 gives 137.
        return static_cast<std::uint32_t>(128 + WTERMSIG(status));
    }
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

}  // namespace

HelperLauncher system_helper_launcher() {
    return start_and_wait;
}

}  // namespace veldrix::elevation
