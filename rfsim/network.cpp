/*
 * Plays the nodes around a local radio module: which of them hear a frame, what a remote command
 * changes in them, and when answers and statuses come back. There are two ways through it. The
 * plain calls work out replies at once from fixed delays; the timed way queues frames with send or
 * send_packet, and advance then works through the queues in order of time, with each frame
 * contending for the shared air. Answers, frames held for sleepers and planned moves wait in
 * queues of their own, keyed by the moment they fall due. The clock counts from start, which also
 * arms the moves, so it has to run before the timed calls.
 */
#include "rfsim/network.h"

#include <algorithm>
#include <utility>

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
// Without this bit a remote command only queues its change: the node stores the value but keeps
// running on the old one until something applies it.
constexpr unsigned char apply_bit = 0x02;
// TX status values.
constexpr char delivered = 0;
constexpr char not_acknowledged = 1;
constexpr char channel_busy = 2;
constexpr char not_sent = 3;
// The MAC's own retries, before RR more.
constexpr int mac_retries = 3;
// A remote command's bytes on the air besides its letters and parameter, and an answer's
// besides its letters, status and value; a record's besides MY, SH, SL, DB and NI.
constexpr std::size_t command_overhead = 3;
// The 12 bytes of type, frame id and addresses in the host's frame are not part of this;
// remote_over_air takes them off before adding it.
constexpr std::size_t answer_overhead = 3;
constexpr std::size_t record_overhead = 4;
// A node answers a discovery within this share of NT, so that its record is in before NT ends.
constexpr int answer_share_percent = 90;
// What the radio keeps at most: frames waiting for it, notes nobody has taken.
constexpr std::size_t outgoing_limit = 1024;
// The two limits give way at opposite ends: a full queue refuses the newest frame, full notes lose
// the oldest.
constexpr std::size_t notes_limit = 1024;

// A key as a number in hex: case and leading zeros aside.
std::string key_number(std::string_view key) {
  // Two spellings of one key must compare equal: "00aB" and "AB" both come out as "AB".
  std::string digits = upper(key);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

std::string node_name(int index) { return "node " + std::to_string(index); }

// Reads the bytes as a big-endian number: 01 2C gives 0x012C, which is 300. Each byte goes through
// unsigned char first, since a negative char would spread its sign over the higher bits. Eight
// bytes is the most that fits.
std::uint64_t number_in(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char byte : bytes)
    value = (value << 8) | static_cast<unsigned char>(byte);
  return value;
}

// The 16-bit half counts only when the 64-bit half is marked unused, so a real 64-bit address is
// never taken for a broadcast because of what its narrow half holds.
bool broadcast(const Address& address) {
  return address.wide == wide_broadcast ||
         (address.wide == wide_unused && address.narrow == narrow_broadcast);
}

// Puts the letters 12 bytes in: type, frame id, 8 and 2 address bytes. They go back as the sender
// wrote them, though the command itself is looked up in upper case. In a failure, callers pass the
// address asked for as the source.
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

// A TX request's destination, options and data.
struct TxRequest {
  Address to{};
  bool no_ack = false;
  // A view into the caller's bytes, so it must not outlive the frame it was read from.
  std::string_view payload;
};

// A remote AT command request: frame id, destination, whether it applies, the command.
struct RemoteRequest {
  // An id of 0 asks for no answer: the command is still carried out, silently.
  char id = 0;
  Address address{};
  bool apply = false;
  std::string letters;
  Request request;
};

// Reads a remote AT command request into `remote`; false for one cut short.
bool read_remote_command(std::string_view data, RemoteRequest& remote) {
  // 1 type, 1 id, 8 and 2 address bytes, 1 of options and 2 letters make 15. A frame of exactly
  // that length is complete and has an empty parameter; a shorter one leaves `remote` untouched.
  if (data.size() < remote_header || data[0] != remote_command_request) return false;
  remote.id = data[1];
  remote.address = {number_in(data.substr(2, 8)),
                    static_cast<std::uint16_t>(number_in(data.substr(10, 2)))};
  remote.apply = (static_cast<unsigned char>(data[12]) & apply_bit) != 0;
  remote.letters = std::string(data.substr(13, 2));
  remote.request = {upper(remote.letters), std::string(data.substr(remote_header)), true};
  return true;
}

// Reads a TX request into `request`; false for one cut short.
bool read_tx_request(std::string_view data, TxRequest& request) {
  Address address{};
  std::size_t header = 0;
  // The two forms differ in the address: 1 + 1 + 8 + 1 = 11 bytes before the data with a 64-bit
  // one, 1 + 1 + 2 + 1 = 5 with a 16-bit one. The half not given is marked unused, which broadcast
  // and answers_to rely on.
  if (data.size() >= 11 && data[0] == tx_request_64) {
    address = {number_in(data.substr(2, 8)), narrow_unused};
    header = 11;
  } else if (data.size() >= 5 && data[0] == tx_request_16) {
    address = {wide_unused, static_cast<std::uint16_t>(number_in(data.substr(2, 2)))};
    header = 5;
  } else {
    return false;
  }
  request.to = address;
  // In both forms the options are the last byte of the header: data[10] or data[4].
  request.no_ack = (static_cast<unsigned char>(data[header - 1]) & no_ack) != 0;
  request.payload = data.substr(header);
  return true;
}

} // namespace

// With DH 0, a DL below 0xFFFE is a 16-bit address: DL 0x1234 gives narrow 0x1234. Otherwise the
// two join into a 64-bit one: DH 1 and DL 2 give 0x100000002.
Address destination(std::uint32_t dh, std::uint32_t dl) {
  if (dh == 0 && dl < narrow_unused) return {wide_unused, static_cast<std::uint16_t>(dl)};
  return {(std::uint64_t{dh} << 32) | dl, narrow_unused};
}

Node::Node(int index)
    : index_(index), db_(remote_node(index).db),
      parameters_(factory_settings(index), factory_identity(index)) {
  // The running values are copies of the parameters, so they have to be filled once before the
  // node can hear anything.
  apply();
}

// Compares the running values, not the stored parameters, so a queued ID or CH does not cut the
// node off before it is applied. The keys matter only with encryption on, and then both sides
// already agree on EE.
bool Node::hears(const Radio& radio) const {
  if (radio.id != id_ || radio.ch != ch_ || radio.mm != mm_ || radio.ee != ee_) return false;
  return ee_ == 0 || key_number(radio.key) == key_number(key_);
}

// Makes the stored parameters the running ones. What is copied here changes only at this point;
// SH, SL, RR and RN are read straight from the parameters and count as soon as they are stored.
void Node::apply() {
  id_ = parameters_[Parameter::id];
  ch_ = parameters_[Parameter::ch];
  mm_ = static_cast<std::uint32_t>(parameters_.number("MM").value_or(0));
  ee_ = parameters_[Parameter::ee];
  key_ = parameters_.key();
  my_ = static_cast<std::uint16_t>(parameters_[Parameter::my]);
  ni_ = parameters_.shown("NI").value_or("");
  sleep_ = {static_cast<std::uint32_t>(parameters_.number("SM").value_or(0)),
            static_cast<std::uint32_t>(parameters_.number("SP").value_or(0)),
            static_cast<std::uint32_t>(parameters_.number("ST").value_or(0))};
}

// Shows the running MY and NI, so a name that is still queued does not appear in a discovery.
RemoteNode Node::record() const {
  return {my_, parameters_[Parameter::sh], parameters_[Parameter::sl], db_, ni_};
}

Address Node::address() const {
  // SH is widened before the shift: shifting a 32-bit value by 32 is undefined.
  const std::uint64_t wide =
      (std::uint64_t{parameters_[Parameter::sh]} << 32) | parameters_[Parameter::sl];
  // A MY of 0xFFFE or 0xFFFF is no 16-bit address.
  return {wide, my_ >= narrow_unused ? narrow_unused : my_};
}

// A 64-bit address is matched on that half alone. A node whose MY is 0xFFFE or 0xFFFF can be
// reached by its 64-bit address only.
bool Node::answers_to(const Address& address) const {
  if (address.wide != wide_unused) return address.wide == this->address().wide;
  return my_ < narrow_unused && address.narrow == my_;
}

// Carries out one command and applies the queue if asked to, or if the command itself implies it.
// AC and CN are handled here because they act on the running copies. Given a parameter they fail,
// and then apply nothing of their own accord.
Result Node::perform(const Request& request, bool apply_now) {
  Result result;
  if (request.name == "AC" || request.name == "CN") {
    result.status = request.parameter.empty() ? Status::ok : Status::invalid_parameter;
    // CN leaves command mode, which applies what is queued, as AC does.
    apply_now = apply_now || result.status == Status::ok;
  } else {
    result = parameters_.perform(request);
    // A reset comes back running with the saved values.
    apply_now = apply_now || (request.name == "FR" && result.status == Status::ok);
  }
  if (apply_now) apply();
  return result;
}

// Nodes are numbered from 1. The lists kept by node number have an unused slot 0, while nodes_
// itself starts at 0, so node 3 is nodes_[2] but unreachable_[3].
Network::Network(const Settings& settings)
    : unreachable_(static_cast<std::size_t>(max_nodes) + 1, false),
      radio_delay_(settings.radio_delay), node_radio_delays_(settings.node_radio_delays),
      air_(settings.seed, settings.radio_loss_percent) {
  const int count = std::clamp(settings.nodes, 0, max_nodes);
  for (int index = 1; index <= count; ++index)
    nodes_.emplace_back(index);
  for (const int index : settings.unreachable) {
    if (index >= 1 && index <= max_nodes) unreachable_[static_cast<std::size_t>(index)] = true;
  }
  const NodeFaults& faults = settings.faults;
  // Sized by the nodes just made, so this has to follow the loop that fills nodes_. Numbers that
  // match no node are skipped below.
  late_.assign(nodes_.size() + 1, std::chrono::milliseconds::zero());
  twice_.assign(nodes_.size() + 1, false);
  const auto known = [this](int index) {
    return index >= 1 && index <= static_cast<int>(nodes_.size());
  };
  // Several entries for one node add up: 100 ms and 50 ms make it 150 ms late.
  for (const LateNode& late : faults.late) {
    if (known(late.node)) late_[static_cast<std::size_t>(late.node)] += late.by;
  }
  for (const int index : faults.twice) {
    if (known(index)) twice_[static_cast<std::size_t>(index)] = true;
  }
  for (const SleepingNode& sleeper : faults.sleepers) {
    if (!known(sleeper.node)) continue;
    Node& sleeping = nodes_[static_cast<std::size_t>(sleeper.node - 1)];
    // SM and SP are only queued; the last call applies all three, so the node never runs with half
    // a sleep setting.
    sleeping.perform({"SM", "4", false}, false);
    sleeping.perform({"SP", hex(sleeper.sp), false}, false);
    sleeping.perform({"ST", hex(sleeper.st), false}, true);
  }
  away_ = faults.away;
  for (const NodeMove& move : faults.moves) {
    if (known(move.node)) moves_.push_back(move);
  }
}

// Turns the offsets of the moves into absolute times; until this has run, no move comes due.
// Calling it again arms all of them anew but does not undo changes already made to the nodes.
void Network::start(Time now) {
  start_ = now;
  moves_due_.clear();
  for (std::size_t k = 0; k < moves_.size(); ++k)
    moves_due_.emplace(now + moves_[k].at, k);
}

bool Network::away(int index, Time at) const { return away_at(away_, index, since_start(at)); }

bool Network::asleep(int index, Time at) const {
  const Node* sleeper = node(index);
  return sleeper != nullptr && sleeps_for(sleeper->sleep(), since_start(at)).has_value();
}

// Null for a number outside 1 to the count of nodes, which asleep takes as awake.
const Node* Network::node(int index) const {
  if (index < 1 || index > static_cast<int>(nodes_.size())) return nullptr;
  return &nodes_[static_cast<std::size_t>(index - 1)];
}

// The delay list starts at 0 and late_ at 1: node 2 takes node_radio_delays_[1] plus late_[2]. A
// node past the end of the list gets the common delay.
std::chrono::milliseconds Network::radio_delay_of(const Node& node) const {
  const auto at = static_cast<std::size_t>(node.index() - 1);
  return (at < node_radio_delays_.size() ? node_radio_delays_[at] : radio_delay_) +
         late_[static_cast<std::size_t>(node.index())];
}

// Covers only what does not depend on time. Being away or asleep changes with the clock, so the
// timed paths ask for that separately.
bool Network::reachable(const Node& node, const Radio& radio) const {
  return node.hears(radio) && !unreachable_[static_cast<std::size_t>(node.index())];
}

// Answers at once, with no use of the channel and no loss; discover_over_air is the timed
// counterpart. An empty `wanted` matches every name.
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

// Works out the replies without the air: each node answers after its own delay, and a failure
// comes after retries_time. A broadcast goes to every reachable node; any other address stops at
// the first one that matches. The nodes really change, so the order of calls matters.
std::vector<Reply> Network::remote_command(std::string_view data, Time at, const Radio& radio) {
  RemoteRequest remote;
  if (!read_remote_command(data, remote)) return {};
  const char id = remote.id;
  const Address& address = remote.address;
  const bool apply = remote.apply;
  const std::string& letters = remote.letters;
  const Request& request = remote.request;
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

// An empty result means nobody takes the frame, and transmit reads it that way. A broadcast counts
// as received even if no node hears it.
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
  TxRequest request;
  if (!read_tx_request(data, request)) return std::nullopt;
  Transmission sent{std::string(request.payload), receiver(request.to, radio), std::nullopt};
  const char id = data[1];
  if (id == 0) return sent;
  // Without an acknowledgement asked for, the radio reports success whoever heard it.
  const bool acked = !sent.to.empty() || request.no_ack;
  // A success is reported after the common radio delay, a failure only once the time for the
  // retries has passed.
  sent.status = acked ? Reply{at + radio_delay_, std::string{tx_status, id, delivered}}
                      : Reply{at + retries_time, std::string{tx_status, id, not_acknowledged}};
  return sent;
}

// With RR at 2, 3 + 2 = 5 retries follow the first try.
int Node::retries() const {
  return mac_retries + static_cast<int>(parameters_.number("RR").value_or(0));
}

int Node::min_be() const { return static_cast<int>(parameters_.number("RN").value_or(0)); }

// Does not look at unreachable_: unicast needs the node even when it cannot be heard, to name it
// and tell why the frame failed. The pointer is not const because a remote command changes the
// node.
Node* Network::addressee(const Address& address, const Radio& radio) {
  for (Node& each : nodes_) {
    if (each.answers_to(address) && each.hears(radio)) return &each;
  }
  return nullptr;
}

// Ignores the radio settings, so the log can still name a node that has moved to another channel.
// An address no node has is shown in hex.
std::string Network::name_of(const Address& address) const {
  for (const Node& each : nodes_) {
    if (each.answers_to(address)) return node_name(each.index());
  }
  if (address.wide != wide_unused) return hex(address.wide);
  return "MY " + hex(address.narrow);
}

void Network::note(Time at, std::string text) {
  if (notes_.size() >= notes_limit) notes_.erase(notes_.begin());
  notes_.push_back({at, std::move(text), {}});
}

// A refused frame leaves only a note and a count of losses; the host gets no status for it.
bool Network::room(Time at) {
  // Only a host on a line without wire time can outrun the receive buffer that bounds this.
  if (outgoing_.size() < outgoing_limit) return true;
  ++losses_;
  note(at, "dropped: the radio's queue is full");
  return false;
}

// Leaves the list empty, so a note is handed out once.
std::vector<Note> Network::take_notes() { return std::exchange(notes_, {}); }

// Anything that is not a remote command is queued as a TX request; one that cannot be read is
// dropped when its turn on the air comes. `size` is what the frame takes in the buffer, apart from
// its payload on the air.
void Network::send(std::string_view data, Time at, const Radio& radio, std::size_t size) {
  if (data.empty()) return;
  if (!room(at)) return;
  const Kind kind = data[0] == remote_command_request ? Kind::remote : Kind::transmit;
  outgoing_.push_back({kind, std::string(data), at, radio, size});
  // Has to follow the push, because the payload is measured on the queued copy.
  outgoing_.back().payload = air_payload(outgoing_.back());
}

// Data without an API frame: there is no frame id, so no status ever comes back, and the
// destination is given instead of read from bytes.
void Network::send_packet(const Address& to, std::size_t size, Time at, const Radio& radio) {
  if (!room(at)) return;
  outgoing_.push_back({Kind::packet, {}, at, radio, size, to, size});
}

// Counts frames still waiting and those whose time on the air ends after `now`; one that ends
// exactly at `now` is out. Frames held for a sleeper are not counted, as their size is set to 0.
std::size_t Network::buffered(Time now) const {
  std::size_t bytes = 0;
  for (const Outgoing& waiting : outgoing_)
    bytes += waiting.size;
  for (auto held = in_flight_.upper_bound(now); held != in_flight_.end(); ++held)
    bytes += held->second;
  return bytes;
}

// The payload bytes a remote command or a TX request takes on the air: the command's letters
// and parameter with its own bytes, or the request's data.
std::size_t Network::air_payload(const Outgoing& frame) {
  // Takes off the 13 bytes before the letters: a 16-byte frame with a one-byte parameter gives 3 +
  // 16 - 13 = 6. The min keeps a shorter frame from wrapping below zero.
  if (frame.kind == Kind::remote)
    return command_overhead + frame.data.size() - std::min(frame.data.size(), remote_header - 2);
  TxRequest request;
  return read_tx_request(frame.data, request) ? request.payload.size() : 0;
}

// When the local radio next acts: its next frame's next check, or the moment it may begin.
Time Network::local_next() const {
  // Needs a frame in the queue; callers test for that first.
  const Outgoing& head = outgoing_.front();
  return head.contention ? head.contention->at : std::max(head.at, radio_free_);
}

// The earliest moment in any of the four queues, or nothing when all are empty.
std::optional<Time> Network::next_event() const {
  std::optional<Time> next;
  if (!outgoing_.empty()) next = local_next();
  for (const std::optional<Time> at :
       {answers_.empty() ? std::nullopt : std::optional<Time>(answers_.begin()->first),
        held_.empty() ? std::nullopt : std::optional<Time>(held_.begin()->first),
        moves_due_.empty() ? std::nullopt : std::optional<Time>(moves_due_.begin()->first)}) {
    if (at && (!next || *at < *next)) next = at;
  }
  return next;
}

// Handles everything due up to and including `now`. The next event is looked up afresh each round
// because a turn may add new ones, such as an answer to a frame just sent. Queues due at the same
// moment go in the order move, local frame, answer, held frame.
Network::Arrivals Network::advance(Time now) {
  Arrivals out;
  for (;;) {
    const std::optional<Time> next = next_event();
    if (!next || *next > now) break;
    air_.forget_before(*next);
    // A move at the moment of a frame comes first: the frame finds the node moved.
    if (!moves_due_.empty() && moves_due_.begin()->first == *next) {
      move_turn();
    } else if (!outgoing_.empty() && local_next() == *next) {
      local_turn(*next, out);
    } else if (!answers_.empty() && answers_.begin()->first == *next) {
      node_turn(out);
    } else {
      held_turn(out);
    }
  }
  // What has ended by now no longer counts in buffered.
  in_flight_.erase(in_flight_.begin(), in_flight_.upper_bound(now));
  return out;
}

// A frame takes several turns. The first starts its contention; each later one is a check of the
// channel, and a busy one puts the next check later, so local_next brings the frame back here.
// Frames behind it wait, as only the head contends.
void Network::local_turn(Time now, Arrivals& out) {
  Outgoing& head = outgoing_.front();
  if (!head.contention) {
    head.contention = air_.contend(now, head.radio.rn);
    return;
  }
  const Air::Check check = air_.check(*head.contention, head.payload);
  if (check == Air::Check::busy) return;
  // Moved out before the pop, which destroys the element `head` refers to.
  const Outgoing frame = std::move(head);
  outgoing_.pop_front();
  // The flag is false when the checks ended without a clear channel; air_.unicast gets it and
  // settles the outcome.
  const Won won{frame.contention->at, check == Air::Check::clear};
  if (frame.kind == Kind::remote) {
    remote_over_air(frame, won, out);
  } else {
    transmit_over_air(frame, won, out);
  }
}

void Network::wait_for_channel(Time ready, Answer answer) {
  const Node& sender = nodes_[static_cast<std::size_t>(answer.index - 1)];
  answer.contention = air_.contend(ready, sender.min_be());
  // Copied first, so that the key does not depend on an answer that is moved in the same call.
  const Time check = answer.contention.at;
  answers_.emplace(check, std::move(answer));
}

void Network::node_turn(Arrivals& out) {
  auto next = answers_.extract(answers_.begin());
  Answer& waiting = next.mapped();
  const Air::Check check = air_.check(waiting.contention, waiting.payload);
  if (check == Air::Check::busy) {
    // A busy channel only changes when the answer is due, so the entry goes back under its new
    // time without being copied.
    next.key() = waiting.contention.at;
    answers_.insert(std::move(next));
    return;
  }
  answer(waiting, {waiting.contention.at, check == Air::Check::clear}, out);
}

// The local radio is taken until `done`, and a later call cannot make it free earlier. A size of 0
// marks a frame whose bytes have already been counted, as after a hold.
void Network::radio_done(Time done, std::size_t size) {
  radio_free_ = std::max(radio_free_, done);
  if (size > 0) in_flight_.emplace(done, size);
}

void Network::move_turn() {
  auto due = moves_due_.extract(moves_due_.begin());
  const NodeMove& move = moves_[due.mapped()];
  Node& moving = nodes_[static_cast<std::size_t>(move.node - 1)];
  const Result result = moving.perform({upper(move.name), move.value, false}, true);
  note(due.key(), node_name(move.node) + (result.status == Status::ok ? " moved: " : " refused: ") +
                      upper(move.name) + " " + move.value);
}

// True means the frame has been dealt with, kept or failed, and the caller must not send it; false
// means there is no such node or it is awake. Only unicasts come here, since a sleeper simply
// misses a broadcast.
bool Network::hold_for_sleeper(const Outgoing& frame, const Node* target, Time at, Arrivals& out) {
  if (target == nullptr) return false;
  const std::optional<std::chrono::nanoseconds> asleep_for =
      sleeps_for(target->sleep(), since_start(at));
  if (!asleep_for) return false;
  // Its parent, the local module, keeps the frame until the node wakes and asks for it, for
  // 2.5 x SP at most; the radio is through with it at once.
  radio_done(at, frame.size);
  const std::chrono::milliseconds hold = hold_time(frame.radio.sp, target->sleep().sp);
  // A frame held before keeps its first deadline. If the node falls asleep again before the parent
  // gets the channel, the hold is not extended.
  const Time until = frame.held_until.value_or(at + hold);
  const Time wakes = at + *asleep_for;
  if (wakes <= until) {
    Outgoing kept = frame;
    // radio_done has just counted these bytes, and the old contention is over: held_turn starts a
    // new one at the wake-up.
    kept.size = 0;
    kept.contention.reset();
    kept.held_until = until;
    held_.emplace(wakes, std::move(kept));
    return true;
  }
  ++losses_;
  note(until, "lost: " + node_name(target->index()) + " slept through the " +
                  std::to_string(hold.count()) + " ms (2.5 x SP) its frame was held" +
                  (frame.kind == Kind::remote ? " (status 4)" : " (transmit status 1)"));
  // A packet has no data and so gets id 0: its loss is noted but nothing is reported.
  const char id = frame.data.size() > 1 ? frame.data[1] : '\0';
  if (id == 0) return true;
  const Time failed = std::max(frame.at + retries_time, until);
  if (frame.kind == Kind::remote) {
    RemoteRequest remote;
    if (read_remote_command(frame.data, remote)) {
      out.frames.push_back({failed, remote_response(id, remote.address, remote.letters,
                                                    {Status::transmission_failed, std::nullopt})});
    }
  } else if (frame.kind == Kind::transmit) {
    out.frames.push_back({failed, std::string{tx_status, id, not_acknowledged}});
  }
  return true;
}

void Network::held_turn(Arrivals& out) {
  // The entry is taken out and owned here, so the frame stays valid even if the node sleeps again
  // and a copy goes back into held_.
  auto entry = held_.extract(held_.begin());
  Outgoing& frame = entry.mapped();
  // The node answers in its own time from here, as to a frame sent now.
  frame.at = entry.key();
  // The node has woken and asked for it: the parent sends it as it sends any frame.
  Air::Contention contention = air_.contend(entry.key(), frame.radio.rn);
  Air::Check check = air_.check(contention, frame.payload);
  // All checks are made in one go here instead of one per turn, so the frame goes out within this
  // event.
  while (check == Air::Check::busy)
    check = air_.check(contention, frame.payload);
  const Won won{contention.at, check == Air::Check::clear};
  if (frame.kind == Kind::remote) {
    remote_over_air(frame, won, out);
  } else {
    transmit_over_air(frame, won, out);
  }
}

void Network::note_failure(const Air::Sent& sent, const std::string& to) {
  ++losses_;
  if (sent.outcome == Air::Outcome::channel_busy) {
    note(sent.done, "lost on the air: the channel stayed busy, the frame to " + to +
                        " was not sent (transmit status 2)");
  } else {
    note(sent.done,
         "lost on the air: no acknowledgement from " + to + " after " + std::to_string(sent.tries) +
             " tries" +
             (sent.noise > 0 ? ", " + std::to_string(sent.noise) + " taken by noise" : "") +
             " (transmit status 1)");
  }
}

// Only for frames that got through after noise; note_failure tells about the others.
void Network::note_retries(const Air::Sent& sent, const std::string& to) {
  if (sent.outcome != Air::Outcome::delivered || sent.noise == 0) return;
  note(sent.done, "retried: noise took " + std::to_string(sent.noise) + " of " +
                      std::to_string(sent.tries) + " tries of the frame to " + to);
}

Network::Unicast Network::unicast(const Outgoing& frame, const Address& address, Won won,
                                  std::size_t payload) {
  Node* target = addressee(address, frame.radio);
  // Without a listener the frame still goes through air_.unicast, so a send to nobody also keeps
  // the radio busy. Sleep is not looked at, because callers have already tried hold_for_sleeper.
  const bool heard = target != nullptr &&
                     !unreachable_[static_cast<std::size_t>(target->index())] &&
                     !away(target->index(), won.at);
  // One lost acknowledgement makes the sender repeat a frame the node already has, which is how a
  // node set in twice_ gets it twice.
  const int lost_acks =
      target != nullptr && twice_[static_cast<std::size_t>(target->index())] ? 1 : 0;
  const Unicast sent{air_.unicast(won.at, won.clear, payload, heard,
                                  {frame.radio.rn, mac_retries + frame.radio.rr}, lost_acks),
                     target};
  radio_done(sent.done, frame.size);
  // Named before the command is performed, since that may give the node another MY.
  if (sent.outcome == Air::Outcome::delivered) note_retries(sent, name_of(address));
  return sent;
}

// Sends a remote command and queues the answers; they reach the host later through node_turn. A
// broadcast is performed by each node that hears it, a unicast by its one target, once per copy
// received. Only failures are reported straight into `out`.
void Network::remote_over_air(const Outgoing& frame, Won won, Arrivals& out) {
  const Time on_air_at = won.at;
  RemoteRequest remote;
  if (!read_remote_command(frame.data, remote)) {
    radio_done(on_air_at, frame.size);
    return;
  }
  const char id = remote.id;
  const Address& address = remote.address;
  const bool apply = remote.apply;
  const std::string& letters = remote.letters;
  const Request& request = remote.request;
  const std::size_t payload = frame.payload;
  const Result failure{Status::transmission_failed, std::nullopt};
  // The answer is made before a new ID, CH or MY takes effect, and it still gets through.
  // A copy delivered again (its acknowledgement lost) is answered again, that much later.
  const auto perform = [&](Node& answering, Time received, std::chrono::nanoseconds again) {
    const Address source = answering.address();
    const Result result = answering.perform(request, apply);
    if (id == 0) return;
    std::string reply = remote_response(id, source, letters, result);
    // Its letters, status and value, after the type, frame id and both addresses.
    constexpr std::size_t response_header = 12;
    // Letters, status and a one-byte value make a reply of 12 + 2 + 1 + 1 = 16 bytes, so 3 + 16 -
    // 12 = 7 go on the air.
    const std::size_t answer_payload = answer_overhead + reply.size() - response_header;
    // Counted from when the host's frame came in, not from when it won the channel, so waiting for
    // the channel uses up part of the node's delay.
    const Time due = frame.at + radio_delay_of(answering) + again;
    // The node starts contending ahead of `due` by the lead its answer needs, but never before it
    // has received the command.
    const Time ready = std::max(received, due - air_lead(answer_payload));
    wait_for_channel(ready, {answering.index(), due, std::move(reply), answer_payload, {}, {}});
  };
  if (broadcast(address)) {
    const Time end = air_.broadcast(on_air_at, payload);
    radio_done(end, frame.size);
    bool heard = false;
    for (Node& each : nodes_) {
      if (!reachable(each, frame.radio) || away(each.index(), end) || asleep(each.index(), end))
        continue;
      // Noise is drawn for each node on its own, so one broadcast can reach some and miss others.
      if (!air_.through()) {
        ++losses_;
        note(end, "lost on the air (noise): " + node_name(each.index()) +
                      " did not hear a broadcast " + letters);
        continue;
      }
      heard = true;
      perform(each, end, std::chrono::nanoseconds::zero());
    }
    if (!heard && id != 0) {
      out.frames.push_back(
          {std::max(frame.at + retries_time, end), remote_response(id, address, letters, failure)});
    }
    return;
  }
  if (hold_for_sleeper(frame, addressee(address, frame.radio), won.at, out)) return;
  const Unicast sent = unicast(frame, address, won, payload);
  // The copies decide, not the outcome: a node that received the command carries it out even if
  // the sender never learns of it.
  if (sent.copies > 0) perform(*sent.target, sent.first_received, std::chrono::nanoseconds::zero());
  if (sent.copies > 1) {
    note(sent.received, "delivered again: the acknowledgement of " +
                            node_name(sent.target->index()) + " was lost");
    // The command is performed a second time, and its answer falls due later by the gap between
    // the two copies.
    perform(*sent.target, sent.received, sent.received - sent.first_received);
  }
  if (sent.outcome == Air::Outcome::delivered) return;
  note_failure(sent, name_of(address));
  if (id != 0) {
    out.frames.push_back({std::max(frame.at + retries_time, sent.done),
                          remote_response(id, address, letters, failure)});
  }
}

void Network::transmit_over_air(const Outgoing& frame, Won won, Arrivals& out) {
  const Time on_air_at = won.at;
  // These defaults serve a packet: its stored destination, no frame id and an acknowledgement
  // wanted. A TX request replaces all three from its own header.
  Address address = frame.to;
  const std::size_t payload = frame.payload;
  char id = 0;
  bool acknowledged = true;
  if (frame.kind == Kind::transmit) {
    TxRequest request;
    if (!read_tx_request(frame.data, request)) {
      radio_done(on_air_at, frame.size);
      return;
    }
    address = request.to;
    id = frame.data[1];
    acknowledged = !request.no_ack;
  }
  const auto status = [&](Time at, char value) {
    if (id != 0) out.frames.push_back({at, std::string{tx_status, id, value}});
  };
  // Checked before anything is sent, so a payload that is too long takes no time on the air and
  // its status comes at once.
  if (payload > air_payload_limit) {
    radio_done(on_air_at, frame.size);
    ++losses_;
    note(on_air_at, "lost: not sent, a payload of " + std::to_string(payload) + " bytes (at most " +
                        std::to_string(air_payload_limit) + ")");
    status(on_air_at, not_sent);
    return;
  }
  // Nobody acknowledges these, so success is reported once the frame is out, whether or not a node
  // heard it.
  if (broadcast(address) || !acknowledged) {
    const Time end = air_.broadcast(on_air_at, payload);
    radio_done(end, frame.size);
    status(std::max(frame.at + radio_delay_, end), delivered);
    return;
  }
  if (hold_for_sleeper(frame, addressee(address, frame.radio), on_air_at, out)) return;
  const Unicast sent = unicast(frame, address, won, payload);
  if (sent.outcome == Air::Outcome::delivered) {
    status(std::max(frame.at + radio_delay_, sent.done), delivered);
    return;
  }
  // Transparent data for nobody is the host's affair: the log shows it went to no node.
  if (frame.kind == Kind::transmit || sent.target != nullptr) {
    note_failure(sent, name_of(address));
  }
  // The frame was never sent, so its status does not wait for retries_time as a missing
  // acknowledgement does.
  if (sent.outcome == Air::Outcome::channel_busy) {
    status(sent.done, channel_busy);
  } else {
    status(std::max(frame.at + retries_time, sent.done), not_acknowledged);
  }
}

void Network::discover_over_air(std::string_view wanted, Time at, std::chrono::nanoseconds span,
                                const Radio& radio) {
  // Two letters and the name sought: with a five-letter name, 3 + 2 + 5 = 10 bytes.
  const Time end = air_.broadcast(at, command_overhead + 2 + wanted.size());
  std::vector<const Node*> answering;
  for (const Node& each : nodes_) {
    const RemoteNode record = each.record();
    if (!each.hears(radio) || (!wanted.empty() && record.ni != wanted)) continue;
    // A node out of range or asleep does not hear it.
    if (away(each.index(), end) || asleep(each.index(), end)) continue;
    if (!air_.through()) {
      ++losses_;
      note(end,
           "lost on the air (noise): " + node_name(each.index()) + " did not hear the discovery");
      continue;
    }
    answering.push_back(&each);
  }
  // Each at a random moment; in the order of the nodes, so that a quiet channel keeps it.
  std::vector<std::chrono::nanoseconds> delays;
  for (std::size_t k = 0; k < answering.size(); ++k)
    delays.push_back(air_.random_time(span * answer_share_percent / 100));
  // Sorting hands the shortest delay to the first node and so on. The times are drawn from 90
  // percent of `span`: for 2500 ms, from 2250 ms.
  std::sort(delays.begin(), delays.end());
  for (std::size_t k = 0; k < answering.size(); ++k) {
    const RemoteNode record = answering[k]->record();
    // A five-letter NI gives 4 + 11 + 5 + 1 = 21 bytes. The record is taken now, so a move before
    // it is sent does not change it.
    const std::size_t payload = record_overhead + 11 + record.ni.size() + 1;
    wait_for_channel(end + delays[k], {answering[k]->index(), at, {}, payload, record, {}});
  }
}

// Sends an answer or record that has finished contending. The local module is taken to hear it, so
// only noise or a busy channel can lose it, and then the host gets nothing but a note. This is the
// node's own radio, so the local one is not marked as busy.
void Network::answer(const Answer& waiting, Won won, Arrivals& out) {
  const Node& sender = nodes_[static_cast<std::size_t>(waiting.index - 1)];
  const Air::Sent sent =
      air_.unicast(won.at, won.clear, waiting.payload, true, {sender.min_be(), sender.retries()});
  const std::string what =
      (waiting.record ? "the record of " : "the answer of ") + node_name(waiting.index);
  if (sent.outcome != Air::Outcome::delivered) {
    ++losses_;
    note(sent.done, "lost on the air: " + what +
                        (sent.outcome == Air::Outcome::channel_busy
                             ? ", the channel stayed busy"
                             : ", noise took all " + std::to_string(sent.tries) + " tries"));
    return;
  }
  if (sent.noise > 0) {
    note(sent.done, "retried: noise took " + std::to_string(sent.noise) + " of " +
                        std::to_string(sent.tries) + " tries of " + what);
  }
  if (waiting.record) {
    out.records.emplace_back(sent.received, *waiting.record);
  } else {
    // An answer that arrives early is held back until `due`, which keeps the node's set delay; a
    // record above counts from its arrival.
    out.frames.push_back({std::max(sent.received, waiting.due), waiting.data});
  }
}

} // namespace rfsim
