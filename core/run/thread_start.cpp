/*
 * Starts a thread on a small fixed stack by way of a temporary attributes object.
 */
#include "run/thread_start.h"

#include <cstddef>

namespace {
constexpr std::size_t stack_size = std::size_t{64} * 1024;
} // namespace

int start_thread(pthread_t* thread, void* (*body)(void*), void* argument) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return error;
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  if (error == 0) error = pthread_create(thread, &attributes, body, argument);
  // Reached whether or not the thread started; a running thread no longer needs the attributes.
  pthread_attr_destroy(&attributes);
  return error;
}
