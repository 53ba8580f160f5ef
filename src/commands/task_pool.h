#pragma once
// The worker threads that run the page's commands and the sign-in code exchange. A task may block
// for as long as an elevation prompt stays open (it waits on the DNS lock or the helper), so the
// pool never makes a task wait for a busy worker: it starts another thread instead. Idle workers
// end after a while. Threads are detached and never joined: the process ends without waiting for
// a worker that may be blocked on a prompt or a request.

#include <functional>
#include <memory>

namespace veldrix::commands {

class TaskPool {
public:
    TaskPool();
    // Leaves running tasks and idle workers alone; they keep what they use alive themselves.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Runs the task on an idle worker, or on a new one when none is idle. Throws
    // std::system_error when no thread can be started; the task then does not run. An exception
    // escaping the task is swallowed: the task owns its outcome.
    void spawn(std::function<void()> task);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace veldrix::commands
