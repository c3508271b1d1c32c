#pragma once
// The remote modules rfsim plays, each a module with its own parameters: reached over the air by
// remote AT command frames (0x17, answered with 0x97) and by TX requests (0x00 and 0x01,
// answered with a TX status 0x89). Frame data and times in, frame data out; no I/O.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/air.h"
#include "rfsim/node_faults.h"
#include "rfsim/nodes.h"
#include "rfsim/parameters.h"
#include "rfsim/wire.h"

namespace rfsim {

struct Settings;

/// How long the radio goes on retrying before it reports a failed transmission.
inline constexpr std::chrono::milliseconds retries_time{100};

/// The local module's network: a remote module hears it only on the same PAN id, channel and
/// MAC mode, and with encryption on (EE 1) the same key.
struct Radio {
  std::uint32_t id;
  std::uint32_t ch;
  std::uint32_t mm = 0;
  std::uint32_t ee = 0;
  std::string key{};
  int rn = 0; ///< the backoff exponent it starts with
  int rr = 0; ///< retries beyond the MAC's three
  /// Its sleep period, which also says how long it holds a frame for a sleeping node.
  std::uint32_t sp = 0;
};

/// Something for the log: what was lost and why, or the receive buffer's state.
struct Note {
  Time at;
  std::string text;
  std::string bytes; ///< the bytes concerned, if any
};

/// A destination as frames give it: a 64-bit address, or all ones and a 16-bit one.
struct Address {
  std::uint64_t wide;
  std::uint16_t narrow;
};

inline constexpr std::uint64_t wide_unused = 0xFFFFFFFFFFFFFFFF;
inline constexpr std::uint64_t wide_broadcast = 0xFFFF;
inline constexpr std::uint16_t narrow_broadcast = 0xFFFF;
/// In a 16-bit field: none, use the 64-bit one; as a MY: no 16-bit address.
inline constexpr std::uint16_t narrow_unused = 0xFFFE;

/// The destination of transparent data, DH and DL: 16-bit when DH is 0 and DL below 0xFFFE.
Address destination(std::uint32_t dh, std::uint32_t dl);

/// Frame data for the host, and when it is ready to cross the line.
struct Reply {
  Time at;
  std::string data;
};

/// What a TX request sent over the air, who received it, and its TX status (none for frame id 0).
struct Transmission {
  std::string payload;
  std::string to; ///< as Network::receiver() names it
  std::optional<Reply> status;
};

/// A remote module: its parameters, and the values it runs with, as last applied.
class Node {
public:
  explicit Node(int index);

  int index() const { return index_; }
  /// Its discovery record, as it runs.
  RemoteNode record() const;
  bool hears(const Radio& radio) const;
  bool answers_to(const Address& address) const;
  /// Its own address, as the source of its answers.
  Address address() const;
  /// Performs a remote command; `apply` (the frame's apply bit) applies what is queued.
  Result perform(const Request& request, bool apply);
  /// A parameter as a read would answer it, for tests.
  std::optional<std::string> value(std::string_view name) const { return parameters_.shown(name); }
  /// The network id it runs with, as last applied, for tests.
  std::uint32_t running_id() const { return id_; }
  /// Its MAC retries (3 and RR) and the backoff exponent it starts with (RN).
  int retries() const;
  int min_be() const;
  /// Its sleep settings, as last applied.
  SleepCycle sleep() const { return sleep_; }

private:
  void apply();

  int index_;
  std::uint8_t db_;
  Parameters parameters_;
  std::uint32_t id_ = 0;
  std::uint32_t ch_ = 0;
  std::uint32_t mm_ = 0;
  std::uint32_t ee_ = 0;
  std::string key_;
  std::uint16_t my_ = 0;
  std::string ni_;
  SleepCycle sleep_;
};

class Network {
public:
  explicit Network(const Settings& settings);

  /// The module powers up at `now`: the nodes' faults count their times from here.
  void start(Time now);

  /// A remote AT command frame (0x17) that the host sent at `at`: the 0x97 answers. A node that
  /// hears the local radio answers after the radio delay; none, or one that cannot be reached:
  /// status 4 after the retries. A broadcast is answered by every node that hears it.
  std::vector<Reply> remote_command(std::string_view data, Time at, const Radio& radio);
  /// A TX request (0x00 or 0x01) that the host sent at `at`; nullopt for a frame cut short.
  std::optional<Transmission> transmit(std::string_view data, Time at, const Radio& radio) const;
  /// Who receives data sent to `address`: "node K", "broadcast", or empty when nobody does.
  std::string receiver(const Address& address, const Radio& radio) const;
  /// The records of the nodes that hear the local radio and have NI `wanted` (empty: any).
  std::vector<RemoteNode> discover(std::string_view wanted, const Radio& radio) const;
  /// Node `index` (1 to the number of nodes), or nullptr.
  const Node* node(int index) const;

  // The radio as it works in time: the frames the host sent wait for the local radio, which
  // sends one at a time on the shared channel (air.h); answers and records come when the
  // channel has carried them.

  /// Queues a frame for the radio (0x17, 0x00 or 0x01) that the host sent at `at`; it holds
  /// `size` bytes of the receive buffer until the radio is through with it.
  void send(std::string_view data, Time at, const Radio& radio, std::size_t size);
  /// Queues transparent data for `to`, `size` bytes of the receive buffer.
  void send_packet(const Address& to, std::size_t size, Time at, const Radio& radio);
  /// Broadcasts a discovery at `at`: each node that hears it answers at a random time within
  /// `span`, its record coming when the channel has carried it.
  void discover_over_air(std::string_view wanted, Time at, std::chrono::nanoseconds span,
                         const Radio& radio);
  /// When the radio next acts.
  std::optional<Time> next_event() const;
  /// What reaches the local module over the air: frames for the host, discovery records.
  struct Arrivals {
    std::vector<Reply> frames;
    std::vector<std::pair<Time, RemoteNode>> records;
  };
  /// Lets the radio work up to `now`; what reached the local module meanwhile.
  Arrivals advance(Time now);
  /// Bytes of the receive buffer that frames waiting for the radio, or on the air, hold at `now`.
  std::size_t buffered(Time now) const;
  /// What was lost and why, since the last call.
  std::vector<Note> take_notes();
  const Air& air() const { return air_; }
  /// Frames the radio lost: the noise took every try, the channel stayed busy, no node
  /// acknowledged one meant for it, a node missed a discovery.
  std::size_t losses() const { return losses_; }
  /// Whether node `index` is away, or asleep, at `at`.
  bool away(int index, Time at) const;
  bool asleep(int index, Time at) const;

private:
  enum class Kind { remote, transmit, packet };
  // A frame from the host, waiting for the local radio.
  struct Outgoing {
    Kind kind;
    std::string data;
    Time at;
    Radio radio;
    std::size_t size;
    Address to{};
    std::size_t payload = 0;                     // its bytes on the air, with the MAC's own
    std::optional<Air::Contention> contention{}; // once it is the radio's next frame
    std::optional<Time> held_until{};            // held for a sleeping node, until then at most
  };
  // A node's answer or discovery record, waiting for the channel.
  struct Answer {
    int index;
    Time due;         // not before then at the host: the frame's arrival and the radio delay
    std::string data; // the answer's frame for the host
    std::size_t payload;
    std::optional<RemoteNode> record; // or a discovery record
    Air::Contention contention;
  };

  bool reachable(const Node& node, const Radio& radio) const;
  Node* addressee(const Address& address, const Radio& radio);
  std::string name_of(const Address& address) const;
  void note(Time at, std::string text);
  bool room(Time at);
  void radio_done(Time done, std::size_t size);
  void note_failure(const Air::Sent& sent, const std::string& to);
  void note_retries(const Air::Sent& sent, const std::string& to);
  // A frame whose way to the channel is over: where its first try checked, and whether the
  // check found the channel clear.
  struct Won {
    Time at;
    bool clear;
  };
  void answer(const Answer& waiting, Won won, Arrivals& out);
  void wait_for_channel(Time ready, Answer answer);
  static std::size_t air_payload(const Outgoing& frame);
  Time local_next() const;
  void local_turn(Time now, Arrivals& out);
  void node_turn(Arrivals& out);
  // A frame of the local radio for one node: its tries, and the node that took it, if any.
  struct Unicast : Air::Sent {
    Node* target;
  };
  Unicast unicast(const Outgoing& frame, const Address& address, Won won, std::size_t payload);
  bool hold_for_sleeper(const Outgoing& frame, const Node* target, Time at, Arrivals& out);
  void held_turn(Arrivals& out);
  void move_turn();
  std::chrono::nanoseconds since_start(Time at) const { return at - start_; }
  void remote_over_air(const Outgoing& frame, Won won, Arrivals& out);
  void transmit_over_air(const Outgoing& frame, Won won, Arrivals& out);
  std::chrono::milliseconds radio_delay_of(const Node& node) const;

  std::vector<Node> nodes_;
  std::vector<bool> unreachable_; // by index, 0 unused
  std::chrono::milliseconds radio_delay_;
  std::vector<std::chrono::milliseconds> node_radio_delays_;
  std::vector<std::chrono::milliseconds> late_; // by index, 0 unused
  std::vector<bool> twice_;                     // by index, 0 unused
  std::vector<AwaySpell> away_;
  std::vector<NodeMove> moves_;                // in the order given
  std::multimap<Time, std::size_t> moves_due_; // into moves_, by when, once started
  std::multimap<Time, Outgoing> held_;         // frames for sleepers, by when they wake
  Time start_{};
  Air air_;
  std::deque<Outgoing> outgoing_;
  Time radio_free_{};                          // when the local radio is through with the last
  std::multimap<Time, std::size_t> in_flight_; // buffer bytes the radio holds, until then
  std::multimap<Time, Answer> answers_;        // by when they next check the channel
  std::vector<Note> notes_;
  std::size_t losses_ = 0;
};

} // namespace rfsim
