#include "run/transcript.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Where the bytes go. A terminal or a pipe gets a description of its own, without waiting, so
// that no write waits and the flags of the one it shares with the shell stay as they are. A
// regular file takes every write at once; a socket is sent to without waiting.
void open_out(Transcript& transcript) {
  const int fd = transcript.fd;
  transcript.out = fd;
  struct stat status {};
  if (fstat(fd, &status) != 0) return; // the writes fail, and the transcript is gone
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return;
  if (S_ISSOCK(status.st_mode)) {
    transcript.socket = true;
    return;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    transcript.out = own;
    transcript.own_out = true;
  } else {
    transcript.may_block = true; // someone else's terminal, say: what poll() says has room
  }
}

void ready(Transcript& transcript) {
  if (transcript.out < 0) open_out(transcript);
}

// Writes some of `bytes` as far as the terminal takes them now; 0 when it takes none.
std::size_t write_some(Transcript& transcript, std::string_view bytes) {
  if (transcript.may_block) {
    pollfd room{transcript.out, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1) return 0;
    bytes = bytes.substr(0, PIPE_BUF); // a pipe with room takes that much without waiting
  }
  for (;;) {
    const ssize_t put = transcript.socket ? send(transcript.out, bytes.data(), bytes.size(),
                                                 MSG_DONTWAIT | MSG_NOSIGNAL)
                                          : write(transcript.out, bytes.data(), bytes.size());
    if (put >= 0) return static_cast<std::size_t>(put);
    if (errno == EINTR) continue;
    // A closed or broken standard error must not end the run: the module still has to leave
    // command mode.
    if (errno != EAGAIN) transcript.broken = true;
    return 0;
  }
}

std::string left_out_line(const Transcript& transcript) {
  const std::uint64_t count = transcript.left_out;
  return std::string(transcript.written_line_open ? "\n" : "") + "(left out " +
         std::to_string(count) + (count == 1 ? " byte" : " bytes") +
         ": the standard error took nothing for a while)\n";
}

bool pending(const Transcript& transcript) {
  return !transcript.broken && (!transcript.waiting.empty() || transcript.left_out > 0);
}

} // namespace

Transcript::~Transcript() {
  drop_transcript_rest(*this);
  if (own_out) close(out);
}

void write_transcript(Transcript& transcript) {
  ready(transcript);
  while (!transcript.broken) {
    if (transcript.waiting.empty()) {
      if (transcript.left_out == 0) return;
      transcript.waiting = left_out_line(transcript);
      transcript.left_out = 0;
      // What is shown next follows this line, whatever the text left out ended with.
      transcript.line_open = false;
    }
    const std::size_t put = write_some(transcript, transcript.waiting);
    if (put == 0) return;
    transcript.written_line_open = transcript.waiting[put - 1] != '\n';
    transcript.waiting.erase(0, put);
  }
}

namespace {

void queue_bytes(Transcript& transcript, std::string_view bytes) {
  // Once something is left out, so is all that follows until the terminal has caught up:
  // one gap, and the line that says so in its place.
  if (transcript.left_out > 0 ||
      transcript.waiting.size() + bytes.size() > transcript_queue_limit) {
    transcript.left_out += bytes.size();
    transcript.kept_from = transcript.shown;
  } else {
    transcript.waiting.append(bytes);
  }
}

void show_text(Transcript& transcript, std::string_view text) {
  if (text.empty()) return;
  transcript.line_open = text.back() != '\n';
  transcript.shown += text.size();
  if (transcript.broken) return;
  // The status line steps aside: the transcript's lines stay whole.
  queue_bytes(transcript, clear_progress(transcript.progress));
  queue_bytes(transcript, text);
  transcript_shown(transcript.progress, text);
  write_transcript(transcript);
}

} // namespace

void show_progress(Transcript& transcript, std::string_view text, Time now) {
  ProgressLine& progress = transcript.progress;
  if (!progress.started) {
    ready(transcript);
    progress = start_progress(!transcript.quiet && progress_wanted(transcript.fd), now);
  }
  if (transcript.broken || pending(transcript)) return;
  queue_bytes(transcript, redraw_progress(progress, text, now));
  write_transcript(transcript);
}

void end_progress(Transcript& transcript) {
  if (!transcript.broken) queue_bytes(transcript, clear_progress(transcript.progress));
  transcript.progress = {};
  write_transcript(transcript);
}

void show(Transcript& transcript, std::string_view text) {
  if (!transcript.quiet) show_text(transcript, text);
}

void show_message(Transcript& transcript, std::string_view text) {
  if (transcript.line_open) show_text(transcript, "\n");
  show_text(transcript, text);
}

void show_line(Transcript& transcript, std::string_view text) {
  if (!transcript.quiet) show_message(transcript, text);
}

int transcript_waiting_fd(const Transcript& transcript) {
  return pending(transcript) ? transcript.out : -1;
}

void drop_transcript_rest(Transcript& transcript) {
  if (!pending(transcript)) return;
  transcript.left_out += transcript.waiting.size();
  transcript.waiting.clear();
  write_transcript(transcript);
  transcript.waiting.clear();
  transcript.left_out = 0;
}
