#include <pthread.h>

#include <cstring>
#include <string>

#include "config/stack_thread.h"

namespace veldrix::config {
namespace {

void* thread_entry(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

std::string error_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Status<std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                             const std::function<void()>& body) {
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) {
        return fail(error_text(error));
    }
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    if (error == 0) {
        error = pthread_create(&thread, &attributes, thread_entry,
                               const_cast<std::function<void()>*>(&body));
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return fail(error_text(error));
    }
    // Linux keeps 15 bytes of a thread's name; the name only helps debuggers, so failing is fine.
    const std::string short_name(name.substr(0, 15));
    pthread_setname_np(thread, short_name.c_str());
    pthread_join(thread, nullptr);
    return ok();
}

}  // namespace veldrix::config
