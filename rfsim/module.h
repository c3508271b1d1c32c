#pragma once
// The XBee module as a pure state machine: bytes and times in, bytes out. AT command mode and
// API mode, the line's own time both ways, radio traffic, node discovery and the remote modules
// (network.h). No I/O here; the pseudo-terminal loop (pty_module.h) feeds it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/adapter.h"
#include "rfsim/frame.h"
#include "rfsim/module_speeds.h"
#include "rfsim/network.h"
#include "rfsim/node_faults.h"
#include "rfsim/parameters.h"
#include "rfsim/wire.h"

namespace rfsim {

/// How the module behaves; the defaults are a factory-fresh module on a real line.
struct Settings {
  int bd = 3;                  ///< interface speed, 0..7 (3: 9600 bit/s)
  std::uint32_t gt_ms = 0x3E8; ///< guard time, ms
  std::uint32_t ct = 0x64;     ///< command-mode timeout, 100 ms units
  std::string ni = " ";        ///< node identifier
  bool strict_lf = false;      ///< a line feed that starts a line makes it an ERROR
  std::string reply_noise;     ///< bytes sent before every reply (line noise, for tests)
  /// Time from a line's CR to its answer: a real module takes a few milliseconds.
  std::chrono::milliseconds answer_delay{2};
  std::string error_command; ///< a command (such as "MY") that always answers ERROR
  int answer_limit = -1;     ///< when not negative: lines answered before it falls silent
  /// Each byte takes 10 bit times on the line, both ways; false: the instant line of a bare
  /// pseudo-terminal.
  bool wire_time = true;
  /// Sent to the host every `remote_every` outside command mode, as a remote radio's data; empty:
  /// no radio traffic.
  std::string remote_data;
  std::chrono::milliseconds remote_every{1000};
  int nodes = 0; ///< remote modules in range that answer ATND, 0..1000
  /// Time from a frame's arrival to a remote module's answer or acknowledgement.
  std::chrono::milliseconds radio_delay{30};
  /// For tests: node K's own radio delay at [K - 1], so that the nodes answer in any order;
  /// nodes past its end take radio_delay.
  std::vector<std::chrono::milliseconds> node_radio_delays;
  /// Nodes (1..nodes) that answer ATND but whose every later transmission fails.
  std::vector<int> unreachable;
  /// Nodes that answer late or twice, move, go away for a while, or sleep.
  NodeFaults faults;
  int ap = 0; ///< API mode at start: 0 none, 1 frames, 2 frames with escapes
  /// A USB adapter's latency timer: bytes toward the host wait this long after the first of
  /// them, or until 62 wait, as an FTDI adapter hands them on. Zero: a bare line.
  std::chrono::milliseconds adapter_latency{0};
  /// Bytes of what arrived that PtyModule keeps for received(), the oldest dropped first.
  std::size_t record_limit = std::size_t{1} << 20;
  /// The serial receive buffer (host to module), 202 bytes on the 802.15.4 modules: what the
  /// host writes past it while the radio has not taken the frames before is lost, and said. 0:
  /// a buffer without end (a module whose CTS the host obeys).
  std::size_t receive_buffer = 202;
  /// Seeds the radio's random draws (backoffs, discovery answers, noise): a run is repeatable.
  std::uint64_t seed = 1;
  /// A noisy channel: the share of frames on the air lost, each try on its own, 0..100.
  int radio_loss_percent = 0;
};

/// What crossed the line each way and what the radio carried: a run cannot be faster than the
/// longest of the three.
struct Usage {
  std::size_t host_bytes = 0; ///< from the host, crossed
  std::chrono::nanoseconds host_time{0};
  std::size_t module_bytes = 0; ///< toward the host, crossed
  std::chrono::nanoseconds module_time{0};
  std::size_t air_frames = 0; ///< frames on the air, acknowledgements not counted
  std::chrono::nanoseconds air_time{0};
  /// air_time and, before each frame, its clear-channel check and turnaround
  std::chrono::nanoseconds channel_time{0};
  std::size_t losses = 0; ///< frames lost on the air, or dropped by a buffer
};

/// Data the module sent over the air, and when.
struct Packet {
  Time at;
  std::string bytes;
  std::string to; ///< the node that received it ("node 3"), "broadcast", or empty: none
};

class Module {
public:
  explicit Module(const Settings& settings = {});

  /// Powers the module up at `now`: radio traffic begins, and in API mode a modem status frame
  /// says so. The first receive() or output() does it when nobody has.
  void start(Time now);
  /// Bytes that a host whose line runs at `host_rate` bit/s wrote at `now`. With wire time they
  /// reach the module one byte time after another.
  void receive(std::string_view bytes, Time now, int host_rate);
  /// The host's line speed as last seen, for what the module sends unasked.
  void host_rate_is(int host_rate) { host_rate_ = host_rate; }
  /// Lets time pass up to `now` and returns what has reached the host by then.
  std::string output(Time now);
  /// When the module next acts: a byte crossing either way, a guard time or timeout ending,
  /// radio traffic, a discovery record.
  std::optional<Time> next_event() const;
  /// Bytes received that have not yet crossed the line.
  std::size_t backlog() const { return inbox_.size(); }
  /// What it sent over the air since the last call.
  std::vector<Packet> take_transmitted();
  /// Radio data lost since the last call: it came while the buffer toward the host was full.
  std::vector<Packet> take_lost();
  /// What the radio and the receive buffer lost, and why, and when CTS would have changed,
  /// since the last call.
  std::vector<Note> take_notes();
  /// What the run used so far.
  Usage usage() const;
  /// Bytes of the serial receive buffer in use at `now`: frames and data not yet through the
  /// radio.
  std::size_t receive_buffer(Time now) const;
  /// CTS goes off when the receive buffer is this close to full, and on again with this free.
  static constexpr std::size_t cts_off_margin = 17;
  static constexpr std::size_t cts_on_margin = 34;

  bool in_command_mode() const { return state_ == State::command; }
  /// The API mode it runs in: AP as last applied.
  int api_mode() const { return active_ap_; }
  /// The rate its UART runs at: its BD, as last applied.
  int line_rate() const { return rate_of_bd(active_bd_); }
  /// A parameter as a read would answer it (without the CR); nullopt for unknown or KY.
  std::optional<std::string> value(std::string_view command) const;
  /// The key last written with KY (the module never shows it; tests do).
  const std::string& key() const { return parameters_.key(); }
  /// The remote modules around it.
  const Network& network() const { return network_; }

private:
  enum class State { data, plus, guard_after, command };
  // A line or frame that came while a discovery was running, done after it.
  struct Deferred {
    bool frame;
    std::string content;
    int rate;
  };
  // Where a discovery's records go: lines, or responses to this frame.
  struct FrameAnswer {
    char id;
    std::string letters;
  };

  std::uint32_t get(Parameter which) const { return parameters_[which]; }
  Radio radio() const;
  std::chrono::nanoseconds tx_byte_time() const;
  bool hung() const;
  std::chrono::milliseconds remote_every() const;
  /// When the second silence after "+++" ends, if nothing has broken it.
  std::optional<Time> entry_time() const;

  void advance(Time now);
  std::optional<Time> next_timer() const;
  void fire_timer(Time at);
  void take(const Wire::Byte& byte);
  void data_byte(char byte, Time at, int rate);
  void release_held(Time at, int rate);
  void enter_command_mode(Time at);
  void leave_command_mode(Time at);
  void apply_changes();
  void reset(Time at);
  Result perform(const Request& request);
  void execute_line(const std::string& line, Time at, int rate);
  void execute_frame(const std::string& data, Time at, int rate, std::size_t size = 0);
  void radio_frame(const std::string& data, Time at, int rate, std::size_t size);
  void radio_arrivals(Time at);
  bool buffer_takes(char byte, Time at);
  void flush_dropped();
  void note(Time at, std::string text, std::string bytes = {});
  void discover(std::string_view wanted, Time at, int rate,
                const std::optional<FrameAnswer>& frame);
  void destination_node(std::string_view name, Time at, int rate,
                        const std::optional<FrameAnswer>& frame);
  void end_discovery(Time at);
  void remote_traffic(Time at);
  void flush_air(Time at);
  void transmitted(Packet packet);
  void send(std::string bytes, Time at, int rate, bool from_radio = false);
  void send_text(const std::string& text, Time at, int rate);
  void send_frame(const std::string& data, Time at, int rate, bool from_radio = false);
  void to_host_buffer(Time at);

  Settings settings_;
  Parameters parameters_;
  Network network_;
  std::uint32_t active_bd_;
  int active_ap_;
  std::uint32_t active_id_;
  std::uint32_t active_ch_;
  std::uint32_t active_mm_ = 0;
  std::uint32_t active_ee_ = 0;
  std::string active_key_;
  bool started_ = false;
  int host_rate_ = 0;

  // What the module has made for the host and when it is ready: it enters the buffer toward
  // the host (outbox_) then, if it fits.
  struct Outgoing {
    std::string bytes;
    std::chrono::nanoseconds byte_time; // at the speed the module ran when it made them
    bool from_radio; // an answer over the air: dropped whole when the buffer cannot take it
  };
  std::multimap<Time, Outgoing> pending_;
  Wire inbox_;  // from the host
  Wire outbox_; // to the host: the module's buffer toward it, crossing the line
  Adapter adapter_;

  State state_ = State::data;
  std::optional<Time> last_input_; // when the last byte received ended
  Time first_plus_{};
  Time last_plus_{};
  int plus_count_ = 0;
  std::string held_; // the characters of a command sequence that may yet turn out to be data
  Time timeout_at_{};
  std::string line_;
  int lines_answered_ = 0;
  api::FrameReader reader_;

  std::optional<Time> busy_until_;             // a discovery runs until then
  std::optional<FrameAnswer> discovery_frame_; // where its records go: frames, or lines
  int discovery_rate_ = 0;
  bool leave_after_busy_ = false; // a DN found its node: its OK ends command mode
  std::size_t rx_partial_ = 0;    // bytes of a frame or packet still coming in
  std::string rx_dropped_;        // bytes the full receive buffer dropped, not yet noted
  Time rx_dropped_at_{};
  bool cts_off_ = false;
  std::vector<Note> notes_;
  Usage usage_;
  std::deque<Deferred> deferred_;
  std::optional<Time> next_remote_;
  std::string air_; // data on its way into a packet
  Time air_last_{};
  std::vector<Packet> transmitted_;
  std::vector<Packet> lost_;
};

} // namespace rfsim
