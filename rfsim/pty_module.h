#pragma once
// The module on a pseudo-terminal: the tools open its slave side as they would a serial port.

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/module.h"

namespace rfsim {

/// Bytes that arrived together, when, and the line speed the host had set at that moment.
struct Chunk {
  Time at;
  std::string bytes;
  int host_rate;
};

class PtyModule {
public:
  explicit PtyModule(const Settings& settings = {});
  ~PtyModule();
  PtyModule(const PtyModule&) = delete;
  PtyModule& operator=(const PtyModule&) = delete;

  /// Creates the pseudo-terminal. False, with `error` saying why, when the system refuses.
  bool open(std::string& error);
  /// The path that the tools open, such as /dev/pts/3.
  const std::string& port() const { return port_; }
  /// Empty, or why open() could not watch the port for programs that open it: run() then
  /// looks every 20 ms instead, and answers that much later.
  const std::string& watch_problem() const { return watch_problem_; }

  /// Writes each chunk received to `file` from now on, one line each: the seconds since this
  /// object was made, a blank, and the bytes with C escapes for all but printable ASCII. Data
  /// the module sends over the air gets a line of its own, "SECONDS over the air: BYTES", or
  /// "SECONDS over the air to node K: BYTES" (or "to broadcast") when a node received it; and
  /// radio data lost to a full buffer toward the host one too, "SECONDS lost toward the host:
  /// BYTES".
  void log_to(std::FILE* file) { log_ = file; }

  /// Plays the module until stop() or hang_up().
  void run();
  /// Ends run(). Safe to call from a signal handler or another thread.
  void stop();
  /// Closes the line under the tool, as an adapter that is pulled out, and ends run().
  void hang_up();

  /// The chunks received, at their arrival as the host wrote them: all of them, or the latest
  /// that fit in Settings::record_limit bytes.
  std::vector<Chunk> received() const;
  /// Bytes received that received() no longer holds.
  std::size_t dropped() const;
  /// What the module sent over the air, within the same limit.
  std::vector<Packet> transmitted() const;
  /// How many bytes the module has sent to the host so far.
  std::size_t sent() const { return sent_.load(); }
  /// Waits, up to `limit`, until the module has taken every byte written to the port so far.
  void settle(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) const;
  /// A parameter as the module would answer a read of it.
  std::optional<std::string> value(std::string_view command) const;
  /// The key last written with KY.
  std::string key() const;
  /// Node `index`'s value of `command` as a read shows it (pending changes not applied), or
  /// none: no such node or parameter.
  std::optional<std::string> node_value(int index, std::string_view command) const;
  /// Node `index`'s network id as it runs (its last applied ID), or none: no such node.
  std::optional<std::uint32_t> node_running_id(int index) const;
  /// Whether the module is in command mode now.
  bool in_command_mode() const;
  /// The API mode the module runs in, 0 to 2.
  int api_mode() const;
  /// The speed the module's UART runs at, in bit/s.
  int line_rate() const;
  /// What the run used so far: the line's bytes and time each way, the radio's frames and
  /// airtime, the losses.
  Usage usage() const;

private:
  enum Request { none, stop_request, hang_up_request };

  void request(Request what);
  int host_rate() const;
  bool wants_input() const;
  std::optional<std::chrono::nanoseconds> time_to_next_event(Time now) const;
  void flush_stale_input() const;
  void serve(Time now, bool readable, bool listened);
  void record(Chunk chunk);
  void record(std::vector<Packet> packets);
  void log_line(Time at, const char* what, std::string_view bytes) const;
  void log_summary(Time at) const;

  const std::size_t record_limit_;
  mutable std::mutex mutex_;
  Module module_;
  std::deque<Chunk> chunks_;
  std::size_t chunk_bytes_ = 0;
  std::size_t dropped_ = 0;
  std::deque<Packet> packets_;
  std::size_t packet_bytes_ = 0;
  int master_ = -1;
  int wake_[2] = {-1, -1};
  int opened_ = -1; // inotify: the port was opened
  std::atomic<int> request_{none};
  std::string port_;
  std::string watch_problem_;
  std::FILE* log_ = nullptr;
  Time started_ = Clock::now();
  std::atomic<std::size_t> sent_{0};
};

} // namespace rfsim
