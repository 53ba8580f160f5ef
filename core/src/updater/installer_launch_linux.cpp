#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <string>
#include <vector>

#include "updater/installer_launch.h"
#include "updater/relaunch_script.h"

extern char** environ;

namespace veldrix::updater {
namespace {

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// The script runs in a session of its own with no terminal and no output, so that it outlives
// the program and shows nothing.
void start_hidden_script(const std::filesystem::path& script) {
    SpawnAttributes spawn;
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    std::string shell = "/bin/sh";
    std::string path = script.native();
    char* argv[] = {shell.data(), path.data(), nullptr};
    pid_t child = 0;
    (void)posix_spawn(&child, shell.c_str(), &spawn.actions, &spawn.attributes, argv, environ);
}

}  // namespace

Status<UpdateError> launch_installer(InstallerFile installer,
                                     const std::filesystem::path& executable) {
    std::string program = installer.path().native();
    std::string silent = "/S";
    std::string restart = "/R";
    char* argv[] = {program.data(), silent.data(), restart.data(), nullptr};
    pid_t child = 0;
    if (const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
        error != 0) {
        return fail(UpdateError{UpdateError::LaunchFailed{std::strerror(error)}});
    }
    installer.release();
    if (const auto script =
            write_relaunch_script(installer.path().parent_path(), kRelaunchShellName,
                                  relaunch_shell_script(executable))) {
        start_hidden_script(*script);
    }
    return {};
}

}  // namespace veldrix::updater
