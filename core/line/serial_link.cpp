#include "line/serial_link.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "line/port_locks.h"
#include "line/speeds.h"
#include "line/std_descriptors.h"

namespace {

// One flag word of the line setup: the bits set and the bits cleared; the rest stay as read.
struct FlagRule {
  tcflag_t termios::*word;
  tcflag_t set;
  tcflag_t cleared;
};

constexpr FlagRule line_rules[] = {
    // Byte by byte as received, no echo by the driver, no character raises a signal. EXTPROC
    // would leave the input translations, ICRNL among them, to a program that is not there.
    {&termios::c_lflag, 0, ICANON | ECHO | ECHOE | ISIG | EXTPROC},
    // Bytes go out exactly as written.
    {&termios::c_oflag, 0, OPOST},
    // 8-N-1, modem control lines ignored, receiver on. No hardware flow control: behind an
    // adapter whose CTS is not driven the first write would wait for ever.
    {&termios::c_cflag, CLOCAL | CREAD | CS8, PARENB | CSTOPB | CSIZE | CRTSCTS},
    // No software flow control; breaks and carriage returns are received. The module ends each
    // reply with CR, and ICRNL makes it the newline that the transcript shows. INLCR would turn
    // line feeds into carriage returns, and IUCLC would lower the module's upper-case hex.
    {&termios::c_iflag, ICRNL, IXON | IXOFF | IXANY | IGNBRK | IGNCR | INLCR | IUCLC},
};

// API mode's frames are binary: no input translation may change a byte (a frame id of 0x0D
// would arrive as 0x0A), strip its eighth bit, mark it or take it for flow control.
constexpr FlagRule binary_input_rule = {&termios::c_iflag, 0,
                                        IXON | IXOFF | IXANY | IGNBRK | IGNCR | INLCR | IUCLC |
                                            ICRNL | ISTRIP | PARMRK | INPCK | BRKINT};

// The rule for each flag word of `link`'s line.
const FlagRule& rule_for(const FlagRule& rule, LineKind kind) {
  return kind == LineKind::binary && rule.word == &termios::c_iflag ? binary_input_rule : rule;
}

// How long the device may take beyond its queue's time on the line before the rest is dropped.
constexpr std::chrono::milliseconds drain_grace{2000};

void put_back(int fd, const termios& found) {
  // Also called after a signal, where the interrupted code may still look at errno.
  const int saved_errno = errno;
  termios now{};
  const speed_t speed = tcgetattr(fd, &now) == 0 ? cfgetospeed(&now) : B1200;
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 0;
  // Changing the speed under bytes still queued would garble them: let them go first.
  const auto deadline = std::chrono::steady_clock::now() +
                        line_time(static_cast<std::size_t>(queued), speed) + drain_grace;
  while (queued > 0 && std::chrono::steady_clock::now() < deadline) {
    const timespec step{0, 5'000'000};
    nanosleep(&step, nullptr);
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 0;
  }
  if (queued > 0) tcflush(fd, TCOFLUSH);
  // TCSADRAIN also waits for the adapter's own buffer, where its driver can tell; a signal
  // cuts that wait short.
  if (tcsetattr(fd, queued > 0 ? TCSANOW : TCSADRAIN, &found) != 0 && errno == EINTR) {
    tcsetattr(fd, TCSANOW, &found);
  }
  errno = saved_errno;
}

// An FTDI adapter's driver hands received bytes over only when 62 wait or its latency timer
// (16 ms) runs out, which every answer would wait for. ASYNC_LOW_LATENCY asks it to hand them
// over at once, as pyserial's set_low_latency_mode does. Only a flag the run set is cleared.
void ask_low_latency(SerialLink& link) {
  serial_struct serial{};
  if (ioctl(link.port_fd, TIOCGSERIAL, &serial) != 0) return;
  if ((static_cast<unsigned>(serial.flags) & ASYNC_LOW_LATENCY) != 0) return;
  serial.flags = static_cast<int>(static_cast<unsigned>(serial.flags) | ASYNC_LOW_LATENCY);
  link.low_latency_set = ioctl(link.port_fd, TIOCSSERIAL, &serial) == 0;
}

// Also called after a signal: ioctl() is safe there.
void clear_low_latency(SerialLink& link) {
  if (!link.low_latency_set) return;
  link.low_latency_set = false;
  const int saved_errno = errno;
  serial_struct serial{};
  if (ioctl(link.port_fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags = static_cast<int>(static_cast<unsigned>(serial.flags) & ~ASYNC_LOW_LATENCY);
    ioctl(link.port_fd, TIOCSSERIAL, &serial);
  }
  errno = saved_errno;
}

// Why `actual`, read back from the device, is not the line asked for; empty when it is.
std::string mismatch(const termios& actual, speed_t speed, LineKind kind) {
  if (cfgetospeed(&actual) != speed || cfgetispeed(&actual) != speed) {
    return "the device does not take " + std::to_string(rate_of(speed)) + " bit/s";
  }
  bool kept = actual.c_cc[VMIN] == 1 && actual.c_cc[VTIME] == 0;
  for (const FlagRule& line_rule : line_rules) {
    const FlagRule& rule = rule_for(line_rule, kind);
    kept = kept && (actual.*rule.word & (rule.set | rule.cleared)) == rule.set;
  }
  return kept ? std::string() : "the device does not take the line settings";
}

// Applies the link's settings and reads them back once: a driver may take the call and
// ignore part of it. Returns why the line is not as asked, empty when it is.
std::string apply_line_settings(const SerialLink& link) {
  if (tcsetattr(link.port_fd, TCSANOW, &link.line_settings) != 0) return error_text(errno);
  termios actual{};
  if (tcgetattr(link.port_fd, &actual) != 0) return error_text(errno);
  return mismatch(actual, link.speed, link.kind);
}

int open_port(const char* path) { return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK); }

bool in_group(gid_t group) {
  if (getegid() == group) return true;
  const int size = getgroups(0, nullptr);
  if (size <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(size));
  const int count = getgroups(size, groups.data());
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

// A permission denial is nearly always a missing group membership (dialout on Debian); but
// joining the group helps only where the group may read and write the device.
std::string explain_permission(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || in_group(st.st_gid)) {
    return "You lack permission to read and write " + path + "\n";
  }
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    const std::string group = found->gr_name;
    return "Only members of the group " + group + " may use " + path +
           ": join it (sudo usermod -aG " + group + " $USER), then log in again\n";
  }
  return "Only members of the group " + std::to_string(st.st_gid) + " may use " + path +
         ": join it, then log in again\n";
}

std::string open_failure(const std::string& path, int error) {
  std::string text = "Unable to open the serial port " + path + " - " + error_text(error) + "\n";
  if (error == EACCES || error == EPERM) text += explain_permission(path);
  return text;
}

// Closes a line that could not be set up.
bool give_up(SerialLink& link, std::string& error, std::string text) {
  error = std::move(text);
  if (link.port_fd >= 0) close(link.port_fd);
  link.port_fd = -1;
  return false;
}

} // namespace

std::chrono::milliseconds line_time(std::size_t bytes, speed_t speed) {
  const int rate = rate_of(speed);
  // An unknown speed counts as the slowest in the table.
  const long long bits_per_second = rate > 0 ? rate : 1200;
  return std::chrono::milliseconds(static_cast<long long>(bytes) * 10 * 1000 / bits_per_second);
}

void set_line_options(termios& settings, speed_t line_speed, LineKind kind) {
  cfsetispeed(&settings, line_speed);
  cfsetospeed(&settings, line_speed);
  for (const FlagRule& line_rule : line_rules) {
    const FlagRule& rule = rule_for(line_rule, kind);
    settings.*rule.word = (settings.*rule.word & ~rule.cleared) | rule.set;
  }
  // No timer: the run's poll() wakes for the first byte, whatever VMIN the last program left.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

SerialLink::~SerialLink() {
  restore_serial_link(*this);
  if (port_fd >= 0) close(port_fd);
}

bool open_serial_link(SerialLink& link, std::string& error) {
  const std::string path = link.path;
  // Standard input, output and error first, so that the port cannot take their numbers.
  if (!open_std_descriptors()) return give_up(link, error, open_failure(path, errno));
  // Non-blocking for good: a blocking write() waits in the kernel until every byte is queued,
  // past any deadline. The run waits in poll().
  link.port_fd = open_port(link.path);
  if (link.port_fd < 0) return give_up(link, error, open_failure(path, errno));
  if (tcgetattr(link.port_fd, &link.found_settings) != 0) {
    return give_up(link, error,
                   "The device " + path + " is not a serial port - " + error_text(errno) + "\n");
  }
  if (std::string holder; port_in_use(link.port_fd, link.path, holder) &&
                          (link.lock_wait_s == 0 ||
                           !wait_for_port(link.port_fd, link.path, link.lock_wait_s, holder))) {
    return give_up(link, error,
                   "The serial port " + path + " is in use by another program" +
                       (holder.empty() ? "" : " (" + holder + ")") + "\n");
  }
  // From here the device is changed: whatever happens, the settings found go back.
  link.restore_pending.store(true);
  link.line_settings = link.found_settings;
  set_line_options(link.line_settings, link.speed, link.kind);
  if (const std::string reason = apply_line_settings(link); !reason.empty()) {
    restore_serial_link(link);
    return give_up(link, error, "Unable to set up the serial port " + path + " - " + reason + "\n");
  }
  ask_low_latency(link);
  return true;
}

bool set_line_speed(SerialLink& link, speed_t speed, std::string& reason) {
  link.speed = speed;
  set_line_options(link.line_settings, speed, link.kind);
  reason = apply_line_settings(link);
  return reason.empty();
}

void restore_serial_link(SerialLink& link) {
  if (!link.restore_pending.exchange(false)) return;
  put_back(link.port_fd, link.found_settings);
  clear_low_latency(link);
}
