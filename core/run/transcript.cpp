#include "transcript.h"

#include "write_all.h"

TranscriptHold hold_transcript(Transcript& transcript) { return TranscriptHold(transcript.mutex); }

void show(Transcript& transcript, std::string_view text) {
  if (text.empty()) return;
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(transcript);
  // A closed or broken standard error must not end the run: the module still has to leave
  // command mode.
  write_all(transcript.fd, text);
  transcript.line_open = text.back() != '\n';
}

void show_message(Transcript& transcript, std::string_view text) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(transcript);
  if (transcript.line_open) show(transcript, "\n");
  show(transcript, text);
}
