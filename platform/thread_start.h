#pragma once
#include <cstddef>
#include <functional>

// Runs job on a thread of its own with a stack of stack_bytes, not waited
// for. False (and job not run) when no thread can be started.
bool start_detached_thread(std::function<void()> job, std::size_t stack_bytes);
