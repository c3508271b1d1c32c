#include "reader.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "answers.h"
#include "echoed_write.h"
#include "error_text.h"
#include "frame_reader.h"
#include "outcome.h"
#include "stop_signal.h"
#include "thread_start.h"
#include "transcript.h"

namespace {

pthread_t reader_thread{};
bool reader_started = false;

// What the transcript shows of the module's bytes: printable ASCII and newlines.
bool shown(char byte) { return (byte >= 0x20 && byte <= 0x7e) || byte == '\n'; }

constexpr short lost_events = POLLHUP | POLLERR | POLLNVAL;

void* run_reader(void* session) {
  read_serial(*static_cast<const Session*>(session));
  return nullptr;
}

// Until the stop or a lost line: each byte shown, or in API mode taken into `frames`.
void read_bytes(const Session& session, FrameReader& frames) {
  const int port_fd = session.link.port_fd;
  const char* const path = session.link.path;
  const int api_mode = session.options.api_mode;
  pollfd watch[2] = {{port_fd, POLLIN, 0}, {stop_fd(), POLLIN, 0}};
  unsigned frames_flushes = input_flushes(); // the flushes that `frames` has seen
  while (!stop_requested()) {
    const unsigned flushed = input_flushes();
    // Blocks until a byte, a hang-up or the stop: never spins, whatever VMIN the device has.
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      note_lost(path, error_text(errno));
      return;
    }
    if (watch[1].revents != 0) return;
    if ((watch[0].revents & POLLNVAL) != 0) {
      note_lost(path, error_text(EBADF));
      return;
    }
    // Read, shown and taken in one step that the writer's write and echo cannot cut into: a
    // byte is before the writer's line or after it, on the transcript and as an answer alike.
    const TranscriptHold hold = hold_transcript();
    // The writer flushed the input since the poll: what the poll saw is gone.
    if (input_flushes() != flushed) continue;
    char byte = 0;
    const ssize_t got = read(port_fd, &byte, 1);
    if (got == 1 && api_mode != 0) {
      // A frame begun before a flush of the input is gone with it.
      if (input_flushes() != frames_flushes) {
        frames = make_frame_reader(frames.decoder.mode);
        frames_flushes = input_flushes();
      }
      read_frame_byte(frames, byte);
    } else if (got == 1) {
      if (shown(byte)) {
        show(std::string_view(&byte, 1));
        if (session.options.wait_for_answers) take_answer_byte(byte);
      }
    } else if (got == 0) {
      note_lost(path, "the device hung up");
      return;
    } else if ((errno != EINTR && errno != EAGAIN) || (watch[0].revents & lost_events) != 0) {
      note_lost(path, error_text(errno));
      return;
    }
  }
}

} // namespace

void read_serial(const Session& session) {
  // API mode: frames, never shown raw.
  const int api_mode = session.options.api_mode;
  FrameReader frames = make_frame_reader(api_mode == 2 ? ApiMode::escaped : ApiMode::plain);
  read_bytes(session, frames);
  if (api_mode != 0) finish_frames(frames);
}

bool start_reader(Session& session) {
  // The stop signal is what the reader waits on beside the line.
  if (!open_stop_signal() || !open_answer_channel()) return false;
  if (start_thread(&reader_thread, run_reader, &session) != 0) {
    std::fputs("Cannot create thread1 , exiting \n ", stdout);
    return false;
  }
  reader_started = true;
  return true;
}

void join_reader() {
  if (reader_started) pthread_join(reader_thread, nullptr);
  reader_started = false;
}
