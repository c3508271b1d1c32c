#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "answers.h"
#include "command_mode.h"
#include "line_io.h"
#include "serial_link.h"
#include "stop_signal.h"

namespace {

/// The reader's one-byte receive buffer.
char c = 0;

// What the transcript shows of the module's bytes: printable ASCII and newlines.
bool shown(char byte) { return (byte >= 0x20 && byte <= 0x7e) || byte == '\n'; }

// The longest answer line kept; a module's are a few characters.
constexpr std::size_t answer_limit = 512;

void collect(std::string& answer, char byte) {
  if (byte == '\n') {
    post_answer(std::move(answer));
    answer.clear();
  } else if (answer.size() < answer_limit) {
    answer += byte;
  }
}

constexpr short lost_events = POLLHUP | POLLERR | POLLNVAL;

} // namespace

int read_serial() {
  pollfd watch[2] = {{sd, POLLIN, 0}, {stop_fd(), POLLIN, 0}};
  std::string answer; // with --wait: the answer line so far
  while (end.load() == 0) {
    // Blocks until a byte, a hang-up or the end: never spins, whatever VMIN the device has.
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      report_lost(error_text(errno));
      return 0;
    }
    if (watch[1].revents != 0) return 0;
    if ((watch[0].revents & POLLNVAL) != 0) {
      report_lost(error_text(EBADF));
      return 0;
    }
    const ssize_t got = read(sd, &c, 1);
    if (got == 1) {
      if (shown(c)) {
        show(std::string_view(&c, 1));
        if (wait_for_answers) collect(answer, c);
      }
    } else if (got == 0) {
      report_lost("the device hung up");
      return 0;
    } else if ((errno != EINTR && errno != EAGAIN) || (watch[0].revents & lost_events) != 0) {
      report_lost(error_text(errno));
      return 0;
    }
  }
  return 0;
}
