/*
 * Runs `body` on a new POSIX thread whose stack size is set through a thread attribute, then joins
 * it before returning. `ThreadStart` carries the name and a reference to `body` to the entry
 * function. The join keeps that caller-stack object alive until the thread is done with it. Each
 * failure is reported as the system's text plus its number.
 */
#include <pthread.h>

#include <cstring>
#include <string>

#include "config/stack_thread.h"

namespace veldrix::config {
namespace {

struct ThreadStart {
    std::string name;
    const std::function<void()>& body;
};

// The pointer is the caller's `start` object, which stays valid because the caller joins before
// returning.
void* thread_entry(void* start) {
    const auto& thread = *static_cast<const ThreadStart*>(start);
    // The name only helps debuggers; a failure to set it changes nothing.
    pthread_setname_np(pthread_self(), thread.name.c_str());
    thread.body();
    return nullptr;
}

std::string error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Status<std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                             const std::function<void()>& body) {
    // Linux thread names hold 15 bytes plus the terminator, so a longer name is cut here rather
    // than rejected by pthread_setname_np.
    ThreadStart start{std::string(name.substr(0, 15)), body};
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) {
        return fail(error_text(error));
    }
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    if (error == 0) {
        error = pthread_create(&thread, &attributes, thread_entry, &start);
    }
    // The attribute object is destroyed on both paths, whether setting the stack size or creating
    // the thread failed or not.
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return fail(error_text(error));
    }
    pthread_join(thread, nullptr);
    return ok();
}

}  // namespace veldrix::config
