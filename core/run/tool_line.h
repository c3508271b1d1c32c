#pragma once

#include <string>

/// One line that a tool sends: the bytes for the port, what the transcript shows in their
/// place, and the name of its answer in --json. A line with a `refusal` is not sent: the
/// refusal is shown in its place and the run ends with exit_refused.
struct ToolLine {
  std::string bytes;
  std::string echo;
  std::string key;
  std::string refusal;
  /// In API mode: queued (frame 0x09), to take effect with the others at the end of the run.
  bool queued = false;
};
