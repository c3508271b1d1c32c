#pragma once
// How the tools start their threads.

#include <pthread.h>

/// pthread_create() with a 64 KiB stack in place of the default 8 MiB: the reader and the
/// writer need a few KiB, and two default stacks would be most of a run's address space.
/// Returns 0 or the error number, as pthread_create() does.
int start_thread(pthread_t* thread, void* (*body)(void*), void* argument);
