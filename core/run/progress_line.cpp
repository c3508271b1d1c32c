/*
 * Builds the bytes that draw and erase a status line in place, using carriage returns, blanks and
 * backspaces. ProgressLine records what the screen should show after those bytes, so the caller
 * has to write whatever is returned.
 */
#include "run/progress_line.h"

#include <unistd.h>

#include <cstdio>

std::string progress_text(const NodeProgress& progress, std::chrono::milliseconds elapsed) {
  // Cut, not rounded: 4,190 ms gives 41 tenths, shown as "4.1 s".
  const long long tenths = elapsed.count() / 100;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%lld s", tenths / 10, tenths % 10);
  if (progress.discovering) {
    return "discovery: " + std::to_string(progress.found) +
           (progress.found == 1 ? " node, " : " nodes, ") + seconds;
  }
  return "nodes " + std::to_string(progress.answered) + "/" + std::to_string(progress.found) +
         " answered, " + std::to_string(progress.failed) + " failed, " + seconds;
}

bool progress_wanted(int fd) { return isatty(fd) == 1; }

ProgressLine start_progress(bool on, ProgressLine::Clock::time_point now) {
  ProgressLine line;
  line.started = true;
  line.on = on;
  line.since = now;
  line.due = now + first_progress_after;
  return line;
}

std::string redraw_progress(ProgressLine& line, std::string_view text,
                            ProgressLine::Clock::time_point now) {
  // After a clear, `shown` is 0, so even an unchanged text is drawn again once due.
  if (!line.on || !line.at_line_start || now < line.due || (line.shown > 0 && text == line.text))
    return {};
  // Blanks over what a longer text left, then back: no terminal escape is needed.
  std::string bytes = "\r" + std::string(text);
  // Going from 12 characters to 9 adds 3 blanks and 3 backspaces, which leaves the cursor right
  // after the new text.
  if (line.shown > text.size()) {
    const std::size_t extra = line.shown - text.size();
    bytes += std::string(extra, ' ') + std::string(extra, '\b');
  }
  line.shown = text.size();
  line.text = text;
  line.due = now + progress_interval;
  return bytes;
}

std::string clear_progress(ProgressLine& line) {
  if (line.shown == 0) return {};
  std::string bytes = "\r" + std::string(line.shown, ' ') + "\r";
  line.shown = 0;
  line.text.clear();
  return bytes;
}

void transcript_shown(ProgressLine& line, std::string_view bytes) {
  // An empty piece moves no cursor, so the flag keeps its value.
  if (!bytes.empty()) line.at_line_start = bytes.back() == '\n';
}
