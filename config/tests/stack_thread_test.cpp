/*
 * Tests run_on_thread_with_stack: the body runs exactly once, on a thread other than the caller's,
 * with at least the requested stack and the configuration thread's name. The call returns only
 * after the body ends. A stack too large to reserve is reported as an error, and the body never
 * runs.
 */
#include "config/stack_thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace veldrix::config {
namespace {

// The size of the calling thread's stack.
std::size_t current_stack_size() {
#ifdef _WIN32
    // These limits bound the whole reserved stack region, so high minus low is the reserved size,
    // not the part in use.
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
#else
    pthread_attr_t attributes;
    // The attributes of a running thread come from pthread_getattr_np and are destroyed after
    // reading.
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
#endif
}

TEST(StackThread, RunsTheBodyOnceOnAThreadWithTheRequestedStackAndWaitsForIt) {
    // Sizes below, at and above the configuration default: 256 KiB, the default, and 32 MiB (32 <<
    // 20 bytes).
    for (std::size_t stack :
         {std::size_t{256} * 1024, kConfigurationThreadStackBytes, std::size_t{32} << 20}) {
        int runs = 0;
        std::thread::id body_thread;
        std::size_t body_stack = 0;
        const auto started = run_on_thread_with_stack(stack, kConfigurationThreadName, [&] {
            ++runs;
            body_thread = std::this_thread::get_id();
            body_stack = current_stack_size();
        });
        ASSERT_TRUE(started) << started.error();
        EXPECT_EQ(runs, 1);
        EXPECT_NE(body_thread, std::this_thread::get_id());
        // Only a lower bound is checked, since the system may round the stack up to its own
        // granularity.
        EXPECT_GE(body_stack, stack);
    }
}

std::string current_thread_name() {
#ifdef _WIN32
    // Declared by newer SDKs only.
    using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get_description = reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    std::string name;
    PWSTR description = nullptr;
    if (get_description != nullptr &&
        SUCCEEDED(get_description(GetCurrentThread(), &description))) {
        // Each UTF-16 unit is narrowed to one char, which keeps ASCII names intact.
        for (PWSTR c = description; *c != 0; ++c) {
            name.push_back(static_cast<char>(*c));
        }
        LocalFree(description);
    }
    return name;
#else
    // Linux caps thread names at 16 bytes including the terminator, so this zeroed buffer holds
    // any name.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
#endif
}

TEST(StackThread, TheThreadCarriesItsName) {
    std::string name;
    ASSERT_TRUE(run_on_thread_with_stack(kConfigurationThreadStackBytes, kConfigurationThreadName,
                                         [&] { name = current_thread_name(); }));
    EXPECT_EQ(name, kConfigurationThreadName);
}

TEST(StackThread, AThreadThatCannotStartIsReportedAndTheBodyNeverRuns) {
    bool ran = false;
    // On a 64-bit build this is 1 << 62 bytes, more than any address space can reserve, so thread
    // creation must fail.
    const std::size_t impossible = static_cast<std::size_t>(1) << (sizeof(std::size_t) * 8 - 2);
    const auto started = run_on_thread_with_stack(impossible, "impossible", [&] { ran = true; });
    ASSERT_FALSE(started);
    EXPECT_FALSE(started.error().empty());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace veldrix::config
