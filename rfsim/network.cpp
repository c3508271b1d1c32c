#include "rfsim/network.h"

#include <algorithm>

#include "rfsim/module.h"

namespace rfsim {

namespace {

constexpr char remote_command_request = 0x17;
constexpr char remote_command_response = static_cast<char>(0x97);
constexpr char tx_request_64 = 0x00;
constexpr char tx_request_16 = 0x01;
constexpr char tx_status = static_cast<char>(0x89);
// Type, frame id, 64-bit and 16-bit destination, options, two letters.
constexpr std::size_t remote_header = 15;
// A TX request's options: no acknowledgement asked for.
constexpr unsigned char no_ack = 0x01;
constexpr unsigned char apply_bit = 0x02;
// TX status values.
constexpr char delivered = 0;
constexpr char not_acknowledged = 1;

std::uint64_t number_in(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char byte : bytes)
    value = (value << 8) | static_cast<unsigned char>(byte);
  return value;
}

bool broadcast(const Address& address) {
  return address.wide == wide_broadcast ||
         (address.wide == wide_unused && address.narrow == narrow_broadcast);
}

std::string remote_response(char id, const Address& source, const std::string& letters,
                            const Result& result) {
  std::string data{remote_command_response, id};
  data += big_endian(source.wide, 8) + big_endian(source.narrow, 2) + letters;
  data += static_cast<char>(result.status);
  return data + frame_value(result);
}

// A node fresh from the factory: the defaults of any module, its own name and address.
Settings factory_settings(int index) {
  Settings settings;
  settings.ni = remote_node(index).ni;
  return settings;
}

Identity factory_identity(int index) {
  const RemoteNode node = remote_node(index);
  return {node.sh, node.sl, node.my};
}

} // namespace

Address destination(std::uint32_t dh, std::uint32_t dl) {
  if (dh == 0 && dl < narrow_unused) return {wide_unused, static_cast<std::uint16_t>(dl)};
  return {(std::uint64_t{dh} << 32) | dl, narrow_unused};
}

Node::Node(int index)
    : index_(index), db_(remote_node(index).db),
      parameters_(factory_settings(index), factory_identity(index)) {
  apply();
}

void Node::apply() {
  id_ = parameters_[Parameter::id];
  ch_ = parameters_[Parameter::ch];
  my_ = static_cast<std::uint16_t>(parameters_[Parameter::my]);
  ni_ = parameters_.shown("NI").value_or("");
}

RemoteNode Node::record() const {
  return {my_, parameters_[Parameter::sh], parameters_[Parameter::sl], db_, ni_};
}

Address Node::address() const {
  const std::uint64_t wide =
      (std::uint64_t{parameters_[Parameter::sh]} << 32) | parameters_[Parameter::sl];
  // A MY of 0xFFFE or 0xFFFF is no 16-bit address.
  return {wide, my_ >= narrow_unused ? narrow_unused : my_};
}

bool Node::answers_to(const Address& address) const {
  if (address.wide != wide_unused) return address.wide == this->address().wide;
  return my_ < narrow_unused && address.narrow == my_;
}

Result Node::perform(const Request& request, bool apply_now) {
  Result result;
  if (request.name == "AC" || request.name == "CN") {
    result.status = request.parameter.empty() ? Status::ok : Status::invalid_parameter;
    apply_now = apply_now || (request.name == "AC" && result.status == Status::ok);
  } else {
    result = parameters_.perform(request);
    // A reset comes back running with the saved values.
    apply_now = apply_now || (request.name == "FR" && result.status == Status::ok);
  }
  if (apply_now) apply();
  return result;
}

Network::Network(const Settings& settings)
    : unreachable_(static_cast<std::size_t>(max_nodes) + 1, false),
      radio_delay_(settings.radio_delay), node_radio_delays_(settings.node_radio_delays) {
  const int count = std::clamp(settings.nodes, 0, max_nodes);
  for (int index = 1; index <= count; ++index)
    nodes_.emplace_back(index);
  for (const int index : settings.unreachable) {
    if (index >= 1 && index <= max_nodes) unreachable_[static_cast<std::size_t>(index)] = true;
  }
}

const Node* Network::node(int index) const {
  if (index < 1 || index > static_cast<int>(nodes_.size())) return nullptr;
  return &nodes_[static_cast<std::size_t>(index - 1)];
}

std::chrono::milliseconds Network::radio_delay_of(const Node& node) const {
  const auto at = static_cast<std::size_t>(node.index() - 1);
  return at < node_radio_delays_.size() ? node_radio_delays_[at] : radio_delay_;
}

bool Network::reachable(const Node& node, const Radio& radio) const {
  return node.hears(radio) && !unreachable_[static_cast<std::size_t>(node.index())];
}

std::vector<RemoteNode> Network::discover(std::string_view wanted, const Radio& radio) const {
  std::vector<RemoteNode> found;
  for (const Node& each : nodes_) {
    // A node out of range still hears a discovery: it fails only what comes after.
    RemoteNode record = each.record();
    if (each.hears(radio) && (wanted.empty() || record.ni == wanted)) {
      found.push_back(std::move(record));
    }
  }
  return found;
}

std::vector<Reply> Network::remote_command(std::string_view data, Time at, const Radio& radio) {
  if (data.size() < remote_header || data[0] != remote_command_request) return {};
  const char id = data[1];
  const Address address{number_in(data.substr(2, 8)),
                        static_cast<std::uint16_t>(number_in(data.substr(10, 2)))};
  const bool apply = (static_cast<unsigned char>(data[12]) & apply_bit) != 0;
  const std::string letters(data.substr(13, 2));
  const Request request{upper(letters), std::string(data.substr(remote_header)), true};
  std::vector<Reply> replies;
  bool answered = false;
  for (Node& each : nodes_) {
    if (!reachable(each, radio) || !(broadcast(address) || each.answers_to(address))) continue;
    answered = true;
    // The answer is made before a new ID, CH or MY takes effect, and it still gets through.
    const Address source = each.address();
    const Result result = each.perform(request, apply);
    if (id != 0)
      replies.push_back({at + radio_delay_of(each), remote_response(id, source, letters, result)});
    if (!broadcast(address)) break;
  }
  if (!answered && id != 0) {
    const Result failed{Status::transmission_failed, std::nullopt};
    replies.push_back({at + retries_time, remote_response(id, address, letters, failed)});
  }
  return replies;
}

std::string Network::receiver(const Address& address, const Radio& radio) const {
  if (broadcast(address)) return "broadcast";
  for (const Node& each : nodes_) {
    if (each.answers_to(address) && reachable(each, radio)) {
      return "node " + std::to_string(each.index());
    }
  }
  return {};
}

std::optional<Transmission> Network::transmit(std::string_view data, Time at,
                                              const Radio& radio) const {
  Address address{};
  std::size_t header = 0;
  if (data.size() >= 11 && data[0] == tx_request_64) {
    address = {number_in(data.substr(2, 8)), narrow_unused};
    header = 11;
  } else if (data.size() >= 5 && data[0] == tx_request_16) {
    address = {wide_unused, static_cast<std::uint16_t>(number_in(data.substr(2, 2)))};
    header = 5;
  } else {
    return std::nullopt;
  }
  Transmission sent{std::string(data.substr(header)), receiver(address, radio), std::nullopt};
  const char id = data[1];
  if (id == 0) return sent;
  // Without an acknowledgement asked for, the radio reports success whoever heard it.
  const bool acked =
      !sent.to.empty() || (static_cast<unsigned char>(data[header - 1]) & no_ack) != 0;
  sent.status = acked ? Reply{at + radio_delay_, std::string{tx_status, id, delivered}}
                      : Reply{at + retries_time, std::string{tx_status, id, not_acknowledged}};
  return sent;
}

} // namespace rfsim
