#include "transcript.h"

#include <unistd.h>

#include "write_all.h"

namespace {

// Function-local, so that it exists before the first use from either thread.
struct Transcript {
  std::recursive_mutex mutex;
  bool line_open = false; // the last byte shown was not a line end
};

Transcript& transcript() {
  static Transcript instance;
  return instance;
}

} // namespace

TranscriptHold hold_transcript() { return TranscriptHold(transcript().mutex); }

void show(std::string_view text) {
  if (text.empty()) return;
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript();
  // A closed or broken standard error must not end the run: the module still has to leave
  // command mode.
  write_all(STDERR_FILENO, text);
  transcript().line_open = text.back() != '\n';
}

void show_message(std::string_view text) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript();
  if (transcript().line_open) show("\n");
  show(text);
}
