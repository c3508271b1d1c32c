#pragma once
// The remote modules rfsim plays, each a module with its own parameters: reached over the air by
// remote AT command frames (0x17, answered with 0x97) and by TX requests (0x00 and 0x01,
// answered with a TX status 0x89). Frame data and times in, frame data out; no I/O.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/nodes.h"
#include "rfsim/parameters.h"
#include "rfsim/wire.h"

namespace rfsim {

struct Settings;

/// How long the radio goes on retrying before it reports a failed transmission.
inline constexpr std::chrono::milliseconds retries_time{100};

/// The local module's network: a remote module hears it only on the same PAN id and channel.
struct Radio {
  std::uint32_t id;
  std::uint32_t ch;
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
  bool hears(const Radio& radio) const { return radio.id == id_ && radio.ch == ch_; }
  bool answers_to(const Address& address) const;
  /// Its own address, as the source of its answers.
  Address address() const;
  /// Performs a remote command; `apply` (the frame's apply bit) applies what is queued.
  Result perform(const Request& request, bool apply);
  /// A parameter as a read would answer it, for tests.
  std::optional<std::string> value(std::string_view name) const { return parameters_.shown(name); }

private:
  void apply();

  int index_;
  std::uint8_t db_;
  Parameters parameters_;
  std::uint32_t id_ = 0;
  std::uint32_t ch_ = 0;
  std::uint16_t my_ = 0;
  std::string ni_;
};

class Network {
public:
  explicit Network(const Settings& settings);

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

private:
  bool reachable(const Node& node, const Radio& radio) const;
  std::chrono::milliseconds radio_delay_of(const Node& node) const;

  std::vector<Node> nodes_;
  std::vector<bool> unreachable_; // by index, 0 unused
  std::chrono::milliseconds radio_delay_;
  std::vector<std::chrono::milliseconds> node_radio_delays_;
};

} // namespace rfsim
