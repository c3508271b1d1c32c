#include "run/transcript.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "run/thread_start.h"

namespace {

using Clock = std::chrono::steady_clock;
using QueueLock = std::unique_lock<std::mutex>;

// Where the bytes go. A terminal or a pipe gets a description of its own, without waiting, so
// that no write waits and the flags of the one it shares with the shell stay as they are. A
// regular file takes every write at once; a socket is sent to without waiting.
void open_out(TranscriptQueue& queue, int fd) {
  queue.out = fd;
  struct stat status {};
  if (fstat(fd, &status) != 0) return; // the writes fail, and the transcript is gone
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return;
  if (S_ISSOCK(status.st_mode)) {
    queue.socket = true;
    return;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    queue.out = own;
    queue.own_out = true;
  } else {
    queue.may_block = true; // someone else's terminal, say: what poll() says has room
  }
}

// Writes some of `bytes` as far as the terminal takes them now; 0 when it takes none.
std::size_t write_some(TranscriptQueue& queue, std::string_view bytes) {
  if (queue.may_block) {
    pollfd room{queue.out, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1) return 0;
    bytes = bytes.substr(0, PIPE_BUF); // a pipe with room takes that much without waiting
  }
  for (;;) {
    const ssize_t put =
        queue.socket ? send(queue.out, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                     : write(queue.out, bytes.data(), bytes.size());
    if (put >= 0) return static_cast<std::size_t>(put);
    if (errno == EINTR) continue;
    // A closed or broken standard error must not end the run: the module still has to leave
    // command mode.
    if (errno != EAGAIN) queue.broken = true;
    return 0;
  }
}

std::string left_out_line(const TranscriptQueue& queue) {
  const std::uint64_t count = queue.left_out;
  return std::string(queue.written_line_open ? "\n" : "") + "(left out " + std::to_string(count) +
         (count == 1 ? " byte" : " bytes") + ": the standard error took nothing for a while)\n";
}

// Writes what waits, as far as the terminal takes it now; once it has taken all of it, says
// there what was left out meanwhile.
void write_waiting(TranscriptQueue& queue) {
  while (!queue.broken) {
    if (queue.waiting.empty()) {
      if (queue.left_out == 0) return;
      queue.waiting = left_out_line(queue);
      queue.left_out = 0;
    }
    const std::size_t put = write_some(queue, queue.waiting);
    if (put == 0) return;
    queue.written_line_open = queue.waiting[put - 1] != '\n';
    queue.waiting.erase(0, put);
  }
}

bool pending(const TranscriptQueue& queue) {
  return !queue.broken && (!queue.waiting.empty() || queue.left_out > 0);
}

void wake(const TranscriptQueue& queue) {
  if (queue.wake_write < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(queue.wake_write, &one, sizeof one);
}

int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Until the end and then, for at most its wait, until nothing waits: writes as the terminal
// takes it, and sleeps while nothing waits or the terminal takes nothing.
void write_until_end(TranscriptQueue& queue) {
  QueueLock lock(queue.mutex);
  for (;;) {
    write_waiting(queue);
    const bool behind = pending(queue);
    if (queue.ending && (!behind || Clock::now() >= queue.end_by)) return;
    pollfd watch[2] = {{queue.wake_read, POLLIN, 0}, {queue.out, POLLOUT, 0}};
    const int timeout = queue.ending ? ms_until(queue.end_by) : -1;
    lock.unlock();
    if (watch[0].fd < 0) {
      poll(&watch[1], 1, timeout);
    } else {
      poll(watch, behind ? 2 : 1, timeout);
      std::uint64_t count = 0;
      if ((watch[0].revents & POLLIN) != 0) {
        [[maybe_unused]] const ssize_t got = read(watch[0].fd, &count, sizeof count);
      }
    }
    lock.lock();
  }
}

void* run_transcript_thread(void* queue) {
  write_until_end(*static_cast<TranscriptQueue*>(queue));
  return nullptr;
}

void ready(Transcript& transcript) {
  if (transcript.queue.out < 0) open_out(transcript.queue, transcript.fd);
}

// The thread, once the terminal first falls behind: a run whose terminal keeps up costs no
// thread. Without one (none to be had) the later shows and the end write what they can.
void start_thread_when_behind(TranscriptQueue& queue) {
  if (queue.started || !queue.may_start) return;
  queue.may_start = false;
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return;
  queue.wake_read = wake_fd;
  queue.wake_write = wake_fd;
  if (start_thread(&queue.thread, run_transcript_thread, &queue) == 0) {
    queue.started = true;
  } else {
    close(wake_fd);
    queue.wake_read = queue.wake_write = -1;
  }
}

} // namespace

Transcript::~Transcript() {
  end_transcript(*this);
  if (queue.own_out) close(queue.out);
}

TranscriptHold hold_transcript(Transcript& transcript) { return TranscriptHold(transcript.mutex); }

namespace {

void show_text(Transcript& transcript, std::string_view text) {
  if (text.empty()) return;
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(transcript);
  transcript.line_open = text.back() != '\n';
  TranscriptQueue& queue = transcript.queue;
  const QueueLock lock(queue.mutex);
  ready(transcript);
  if (queue.broken) return;
  const bool was_behind = pending(queue);
  // Once something is left out, so is all that follows until the terminal has caught up:
  // one gap, and the line that says so in its place.
  if (queue.left_out > 0 || queue.waiting.size() + text.size() > transcript_queue_limit) {
    queue.left_out += text.size();
  } else {
    queue.waiting.append(text);
  }
  write_waiting(queue);
  // The thread watches the terminal once something waits; it needs telling only once.
  if (pending(queue) && !was_behind) {
    start_thread_when_behind(queue);
    wake(queue);
  }
}

} // namespace

void show(Transcript& transcript, std::string_view text) {
  if (!transcript.quiet) show_text(transcript, text);
}

void show_message(Transcript& transcript, std::string_view text) {
  // cppcheck-suppress unreadVariable ; the hold is kept for its scope
  const TranscriptHold hold = hold_transcript(transcript);
  if (transcript.line_open) show_text(transcript, "\n");
  show_text(transcript, text);
}

void start_transcript(Transcript& transcript) {
  TranscriptQueue& queue = transcript.queue;
  const QueueLock lock(queue.mutex);
  ready(transcript);
  queue.ending = false;
  queue.may_start = !queue.started;
}

void end_transcript(Transcript& transcript) {
  TranscriptQueue& queue = transcript.queue;
  QueueLock lock(queue.mutex);
  queue.ending = true;
  queue.end_by = Clock::now() + transcript_end_wait;
  if (queue.started) {
    wake(queue);
    lock.unlock();
    pthread_join(queue.thread, nullptr);
    lock.lock();
    queue.started = false;
    close(queue.wake_read);
    queue.wake_read = queue.wake_write = -1;
  } else if (queue.out >= 0) {
    lock.unlock();
    write_until_end(queue); // no thread: the end writes itself
    lock.lock();
  }
  if (!pending(queue)) return;
  // The terminal took nothing until the end: what waits is lost, and the line that says so
  // reaches the user if the terminal has room for it now.
  queue.left_out += queue.waiting.size();
  queue.waiting.clear();
  write_waiting(queue);
  queue.waiting.clear();
  queue.left_out = 0;
}
