/*
 * Frames a tool's body with the catching of signals and the end by one, and opens its line.
 */
#include "tool/tool_main.h"

#include <cstdio>
#include <string>

#include "run/signals.h"

int tool_main(int argc, char** argv, int (*body)(int argc, char** argv)) {
  catch_signals();
  const int status = body(argc, argv);
  die_of_caught_signal();
  return status;
}

bool open_line(SerialLink& link) {
  std::string error;
  if (open_serial_link(link, error)) return true;
  std::fputs(error.c_str(), stderr);
  return false;
}
