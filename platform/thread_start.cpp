#include "platform/thread_start.h"

#include <cstdint>
#include <memory>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

#ifdef _WIN32
unsigned __stdcall run_job(void* data) {
#else
void* run_job(void* data) {
#endif
    const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
    (*job)();
    return 0;
}

}  // namespace

bool start_detached_thread(std::function<void()> job, std::size_t stack_bytes) {
    auto owned = std::make_unique<std::function<void()>>(std::move(job));
#ifdef _WIN32
    const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_job, owned.get(),
                                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return false;
    owned.release();
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
#else
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                         pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, run_job, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (started) owned.release();
    return started;
#endif
}
