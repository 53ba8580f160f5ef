#pragma once
// Ending the process at once: workers may be blocked on a prompt or a request, so none is joined
// and no destructor runs; only the log is flushed first.

namespace veldrix::desktop {

[[noreturn]] void end_process(int exit_code);

}  // namespace veldrix::desktop
