#include "rfsim/module.h"

#include <algorithm>
#include <utility>

#include "rfsim/nodes.h"

namespace rfsim {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The three command-sequence characters must all arrive within this time.
constexpr milliseconds sequence_window{1000};
// Longest command line kept; the rest of a longer one is dropped (it answers ERROR).
constexpr std::size_t line_limit = 256;
// A packet goes out after this many character times without data, or when it is full.
constexpr int packet_quiet_bytes = 3;
constexpr std::size_t packet_limit = 100;
// Toward the host the module buffers about 200 bytes; radio data that finds them full is lost.
constexpr std::size_t host_buffer = 200;
// What else it holds at most: its own answers not yet sent (a host that writes commands and
// never reads), lines held during a discovery, packets nobody has collected.
constexpr std::size_t outbox_limit = std::size_t{4} * 1024;
constexpr std::size_t deferred_limit = 64;
constexpr std::size_t transmitted_limit = 1024;
constexpr std::size_t notes_limit = 1024;

// API frame types.
constexpr char at_command = 0x08;
constexpr char at_command_queued = 0x09;
constexpr char remote_command = 0x17;
constexpr char tx_request_64 = 0x00;
constexpr char tx_request_16 = 0x01;
constexpr char at_response = static_cast<char>(0x88);
constexpr char modem_status = static_cast<char>(0x8A);
constexpr char receive_16 = static_cast<char>(0x81);
constexpr char hardware_reset = 0x00;
constexpr char watchdog_reset = 0x01; // what a software reset (FR) reports
constexpr char coordinator_started = 0x06;

// The remote radio whose data --remote-data passes on, and how strong it is heard.
constexpr std::uint16_t remote_source = 0x0001;
constexpr char remote_rssi = 0x28;

std::string shown(const Result& result) {
  if (result.status != Status::ok) return "ERROR";
  if (!result.reading) return "OK";
  return result.reading->is_text ? result.reading->text : hex(result.reading->number);
}

std::string response(const std::string& letters, char id, const Result& result) {
  std::string data{at_response, id};
  data += letters;
  data += static_cast<char>(result.status);
  return data + frame_value(result);
}

std::string_view trim_leading_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

} // namespace

Module::Module(const Settings& settings)
    : settings_(settings), parameters_(settings), network_(settings),
      active_bd_(static_cast<std::uint32_t>(settings.bd)), active_ap_(settings.ap),
      active_id_(get(Parameter::id)), active_ch_(get(Parameter::ch)),
      adapter_(settings.adapter_latency) {
  apply_changes();
}

std::optional<std::string> Module::value(std::string_view command) const {
  return parameters_.shown(command);
}

Radio Module::radio() const {
  return {active_id_,
          active_ch_,
          active_mm_,
          active_ee_,
          active_key_,
          static_cast<int>(parameters_.number("RN").value_or(0)),
          static_cast<int>(parameters_.number("RR").value_or(0)),
          static_cast<std::uint32_t>(parameters_.number("SP").value_or(0))};
}

nanoseconds Module::tx_byte_time() const {
  return settings_.wire_time ? byte_time(line_rate()) : nanoseconds::zero();
}

milliseconds Module::remote_every() const {
  return std::max(settings_.remote_every, milliseconds{1});
}

bool Module::hung() const {
  return settings_.answer_limit >= 0 && lines_answered_ >= settings_.answer_limit;
}

void Module::start(Time now) {
  if (started_) return;
  started_ = true;
  network_.start(now);
  if (!settings_.remote_data.empty()) next_remote_ = now + remote_every();
  if (active_ap_ != 0) {
    send_frame({modem_status, hardware_reset}, now, 0);
    if (get(Parameter::ce) != 0) send_frame({modem_status, coordinator_started}, now, 0);
  }
}

void Module::receive(std::string_view bytes, Time now, int host_rate) {
  start(now);
  advance(now);
  host_rate_ = host_rate;
  // A host at an unknown speed still takes some time per byte: the module's own.
  const int rate = host_rate > 0 ? host_rate : line_rate();
  const nanoseconds each = settings_.wire_time ? byte_time(rate) : nanoseconds::zero();
  inbox_.queue(now, std::string(bytes), each, host_rate);
  advance(now);
}

std::string Module::output(Time now) {
  start(now);
  advance(now);
  std::string out = adapter_.deliver(outbox_, now);
  usage_.module_bytes += out.size();
  usage_.module_time += tx_byte_time() * static_cast<long long>(out.size());
  return out;
}

std::vector<Note> Module::take_notes() {
  flush_dropped();
  std::vector<Note> notes = std::exchange(notes_, {});
  for (Note& radio_note : network_.take_notes())
    notes.push_back(std::move(radio_note));
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Note& a, const Note& b) { return a.at < b.at; });
  return notes;
}

Usage Module::usage() const {
  Usage usage = usage_;
  usage.air_frames = network_.air().frames();
  usage.air_time = network_.air().busy();
  usage.channel_time = network_.air().channel_time();
  usage.losses += network_.losses();
  return usage;
}

std::size_t Module::receive_buffer(Time now) const {
  return rx_partial_ + air_.size() + network_.buffered(now);
}

std::vector<Packet> Module::take_transmitted() { return std::exchange(transmitted_, {}); }

std::vector<Packet> Module::take_lost() { return std::exchange(lost_, {}); }

std::optional<Time> Module::next_event() const {
  std::optional<Time> next = next_timer();
  for (const std::optional<Time> at :
       {inbox_.next_end(), outbox_.next_end(), adapter_.next_release(), network_.next_event()}) {
    if (at && (!next || *at < *next)) next = at;
  }
  return next;
}

std::optional<Time> Module::entry_time() const {
  if (state_ != State::guard_after) return std::nullopt;
  // A byte that starts inside the second silence breaks it, even if it ends after.
  const Time entry = last_plus_ + milliseconds{get(Parameter::gt)};
  const std::optional<Time> next_byte = inbox_.next_start();
  if (next_byte && *next_byte < entry) return std::nullopt;
  return entry;
}

std::optional<Time> Module::next_timer() const {
  std::optional<Time> next;
  const auto consider = [&next](Time at) {
    if (!next || at < *next) next = at;
  };
  if (state_ == State::plus) consider(first_plus_ + sequence_window + nanoseconds{1});
  if (const std::optional<Time> entry = entry_time()) consider(*entry);
  if (state_ == State::command && !busy_until_) consider(timeout_at_);
  if (busy_until_) consider(*busy_until_);
  if (next_remote_) consider(*next_remote_);
  if (!air_.empty()) consider(air_last_ + packet_quiet_bytes * byte_time(line_rate()));
  if (!pending_.empty()) consider(pending_.begin()->first);
  if (const std::optional<Time> air = network_.next_event()) consider(*air);
  return next;
}

void Module::advance(Time now) {
  // Events in the order of their times; a timer goes before a byte that ends at the same time.
  for (;;) {
    const std::optional<Time> timer = next_timer();
    const std::optional<Time> byte = inbox_.next_end();
    if (byte && *byte <= now && (!timer || *byte < *timer)) {
      const Wire::Byte crossed = inbox_.pop();
      ++usage_.host_bytes;
      usage_.host_time += crossed.end - crossed.start;
      take(crossed);
    } else if (timer && *timer <= now) {
      fire_timer(*timer);
    } else {
      return;
    }
  }
}

void Module::fire_timer(Time at) {
  if (state_ == State::plus && at > first_plus_ + sequence_window) {
    state_ = State::data;
    release_held(at, host_rate_);
  }
  if (const std::optional<Time> entry = entry_time(); entry && at >= *entry) {
    enter_command_mode(at);
  }
  if (state_ == State::command && !busy_until_ && at >= timeout_at_) leave_command_mode(at);
  if (busy_until_ && at >= *busy_until_) end_discovery(at);
  if (next_remote_ && at >= *next_remote_) {
    remote_traffic(at);
    *next_remote_ += remote_every();
  }
  if (!air_.empty() && at >= air_last_ + packet_quiet_bytes * byte_time(line_rate())) {
    flush_air(at);
  }
  radio_arrivals(at);
  to_host_buffer(at);
}

void Module::take(const Wire::Byte& byte) {
  // At another speed the UART frames nothing the host meant: it sees garbage, never a '+'.
  const char got = byte.rate != line_rate() ? '\xFF' : byte.value;
  const char cc = static_cast<char>(get(Parameter::cc));
  const milliseconds guard{get(Parameter::gt)};
  switch (state_) {
  case State::data:
    if (got == cc && (!last_input_ || byte.start - *last_input_ >= guard)) {
      state_ = State::plus;
      plus_count_ = 1;
      first_plus_ = byte.start;
      held_ = got;
    } else {
      data_byte(got, byte.end, byte.rate);
    }
    break;
  case State::plus:
    if (got == cc && byte.start - first_plus_ <= sequence_window) {
      held_ += got;
      if (++plus_count_ == 3) {
        state_ = State::guard_after;
        last_plus_ = byte.end;
      }
    } else {
      state_ = State::data;
      release_held(byte.end, byte.rate);
      data_byte(got, byte.end, byte.rate);
    }
    break;
  case State::guard_after:
    // Any byte inside the second silence makes the sequence plain data.
    state_ = State::data;
    release_held(byte.end, byte.rate);
    data_byte(got, byte.end, byte.rate);
    break;
  case State::command:
    if (got == '\r') {
      const std::string line = std::move(line_);
      line_.clear();
      execute_line(line, byte.end, byte.rate);
    } else if (line_.empty() && !settings_.strict_lf && (got == '\n' || got == ' ')) {
      // The line feed after a CR belongs to no command; leading blanks neither.
    } else if (line_.size() < line_limit) {
      line_ += got;
    }
    break;
  }
  last_input_ = byte.end;
}

bool Module::buffer_takes(char byte, Time at) {
  // Without CTS on the line (a pseudo-terminal has none) the host writes on; what finds the
  // buffer full is lost, and said. A line without wire time is faster than any module's.
  if (!settings_.wire_time || settings_.receive_buffer == 0) return true;
  const std::size_t used = receive_buffer(at);
  if (used >= settings_.receive_buffer) {
    if (rx_dropped_.empty()) rx_dropped_at_ = at;
    rx_dropped_ += byte;
    ++usage_.losses;
    return false;
  }
  if (!cts_off_ && used + 1 + cts_off_margin >= settings_.receive_buffer) {
    cts_off_ = true;
    note(at, "CTS off: the receive buffer holds " + std::to_string(used + 1) + " of " +
                 std::to_string(settings_.receive_buffer) + " bytes");
  }
  return true;
}

void Module::note(Time at, std::string text, std::string bytes) {
  if (notes_.size() >= notes_limit) notes_.erase(notes_.begin());
  notes_.push_back({at, std::move(text), std::move(bytes)});
}

void Module::flush_dropped() {
  if (rx_dropped_.empty()) return;
  const std::string count = std::to_string(rx_dropped_.size());
  note(rx_dropped_at_,
       "dropped by the full receive buffer (" + count + " bytes, no CTS on this line): ",
       std::exchange(rx_dropped_, {}));
}

void Module::data_byte(char byte, Time at, int rate) {
  if (!buffer_takes(byte, at)) return;
  if (active_ap_ == 0) {
    // Transparent: what the host writes goes over the air.
    air_ += byte;
    air_last_ = at;
    if (air_.size() >= packet_limit) flush_air(at);
    return;
  }
  ++rx_partial_;
  if (const std::optional<std::string> frame = reader_.take(byte, active_ap_ == 2)) {
    execute_frame(*frame, at, rate, std::exchange(rx_partial_, 0));
  }
}

void Module::release_held(Time at, int rate) {
  for (const char byte : std::exchange(held_, {}))
    data_byte(byte, at, rate);
}

void Module::enter_command_mode(Time at) {
  state_ = State::command;
  held_.clear();
  reader_.reset();
  next_remote_.reset();
  send_text("OK\r", at, 0);
  timeout_at_ = at + milliseconds{100 * get(Parameter::ct)};
}

void Module::leave_command_mode(Time at) {
  state_ = State::data;
  line_.clear();
  if (!settings_.remote_data.empty()) next_remote_ = at + remote_every();
}

void Module::apply_changes() {
  active_bd_ = get(Parameter::bd);
  const int ap = static_cast<int>(get(Parameter::ap));
  if (ap != active_ap_) reader_.reset();
  active_ap_ = ap;
  active_id_ = get(Parameter::id);
  active_ch_ = get(Parameter::ch);
  active_mm_ = static_cast<std::uint32_t>(parameters_.number("MM").value_or(0));
  active_ee_ = get(Parameter::ee);
  active_key_ = parameters_.key();
}

void Module::reset(Time at) {
  // The parameters are back at their saved values; the module starts again running with them.
  if (state_ == State::command) leave_command_mode(at);
  apply_changes();
  if (active_ap_ != 0) {
    send_frame({modem_status, watchdog_reset}, at, 0);
    if (get(Parameter::ce) != 0) send_frame({modem_status, coordinator_started}, at, 0);
  }
}

Result Module::perform(const Request& request) {
  if (request.name == upper(settings_.error_command)) return {Status::error, std::nullopt};
  // DN without a name: nobody to look for.
  if (request.name == "DN") return {Status::error, std::nullopt};
  if (request.name == "CN" || request.name == "AC") {
    return {request.parameter.empty() ? Status::ok : Status::invalid_parameter, std::nullopt};
  }
  return parameters_.perform(request);
}

void Module::execute_line(const std::string& line, Time at, int rate) {
  // A module that has hung takes no more lines at all.
  if (hung()) return;
  if (busy_until_) {
    if (deferred_.size() < deferred_limit) deferred_.push_back({false, line, rate});
    return;
  }
  ++lines_answered_;
  Result result{Status::error, std::nullopt};
  Request request;
  if (line.size() >= 2 && upper(line.substr(0, 2)) == "AT") {
    if (line.size() == 2) result.status = Status::ok;
    if (line.size() >= 4) {
      request = {upper(line.substr(2, 2)), line.substr(4), false};
      if (request.name == "ND" && request.name != upper(settings_.error_command)) {
        discover(trim_leading_spaces(request.parameter), at, rate, std::nullopt);
        return;
      }
      if (request.name == "DN" && !trim_leading_spaces(request.parameter).empty()) {
        destination_node(trim_leading_spaces(request.parameter), at, rate, std::nullopt);
        return;
      }
      result = perform(request);
    }
  }
  send_text(shown(result) + '\r', at + settings_.answer_delay, rate);
  if (result.status != Status::ok) return;
  if (request.name == "FR") {
    reset(at + settings_.answer_delay);
    return;
  }
  timeout_at_ = at + milliseconds{100 * get(Parameter::ct)};
  // The answer has been queued at the old speed; a new BD or AP applies from here on.
  if (request.name == "CN") {
    leave_command_mode(at);
    apply_changes();
  }
  if (request.name == "AC") apply_changes();
}

void Module::execute_frame(const std::string& data, Time at, int rate, std::size_t size) {
  // AT command frames are for the module itself, remote commands and TX requests for the
  // radio; it passes over other types.
  if (data.empty()) return;
  const bool for_module =
      data.size() >= 4 && (data[0] == at_command || data[0] == at_command_queued);
  const bool for_radio =
      data[0] == remote_command || data[0] == tx_request_64 || data[0] == tx_request_16;
  if ((!for_module && !for_radio) || hung()) return;
  if (busy_until_) {
    if (deferred_.size() < deferred_limit) deferred_.push_back({true, data, rate});
    return;
  }
  ++lines_answered_;
  if (for_radio) {
    radio_frame(data, at, rate, size);
    return;
  }
  const char id = data[1];
  const std::string letters = data.substr(2, 2);
  const Request request{upper(letters), data.substr(4), true};
  if (request.name == "ND" && request.name != upper(settings_.error_command)) {
    discover(request.parameter, at, rate, FrameAnswer{id, letters});
    return;
  }
  if (request.name == "DN" && !request.parameter.empty()) {
    destination_node(request.parameter, at, rate, FrameAnswer{id, letters});
    return;
  }
  const Result result = perform(request);
  // Frame id 0 asks for no response.
  if (id != 0) send_frame(response(letters, id, result), at + settings_.answer_delay, rate);
  // An AT command frame applies what is queued, itself included; AC does too.
  if (data[0] == at_command || (request.name == "AC" && result.status == Status::ok)) {
    apply_changes();
  }
  if (request.name == "FR" && result.status == Status::ok) reset(at + settings_.answer_delay);
}

void Module::radio_frame(const std::string& data, Time at, int /*rate*/, std::size_t size) {
  // The radio takes it from the receive buffer when it is through with it.
  if (data[0] != remote_command) {
    const std::optional<Transmission> sent = network_.transmit(data, at, radio());
    if (!sent) return;
    transmitted({at, sent->payload, sent->to});
  }
  network_.send(data, at, radio(), size);
}

void Module::radio_arrivals(Time at) {
  Network::Arrivals arrived = network_.advance(at);
  for (const Reply& reply : arrived.frames)
    send_frame(reply.data, reply.at, host_rate_, true);
  for (const auto& [when, record] : arrived.records) {
    // A record that comes once the discovery has ended belongs to no answer.
    if (!busy_until_ || when >= *busy_until_) {
      ++usage_.losses;
      note(when, "lost: the record of " + record.ni + " came after NT");
      continue;
    }
    if (!discovery_frame_) {
      send_text(record_lines(record), when, discovery_rate_);
    } else if (discovery_frame_->id != 0) {
      const Result found{Status::ok, Reading{true, record_bytes(record), 0, 0}};
      send_frame(response(discovery_frame_->letters, discovery_frame_->id, found), when,
                 discovery_rate_);
    }
  }
  if (cts_off_ && receive_buffer(at) + cts_on_margin <= settings_.receive_buffer) {
    cts_off_ = false;
    note(at, "CTS on");
  }
}

void Module::discover(std::string_view wanted, Time at, int rate,
                      const std::optional<FrameAnswer>& frame) {
  // Each node answers at its own moment within NT, its record as the channel carries it.
  const nanoseconds nt = milliseconds{100 * get(Parameter::nt)};
  network_.discover_over_air(wanted, at, nt, radio());
  discovery_frame_ = frame;
  discovery_rate_ = rate;
  const Time end = at + nt;
  if (!frame) {
    send_text("\r", end, rate);
  } else if (frame->id != 0) {
    send_frame(response(frame->letters, frame->id, Result{}), end, rate);
  }
  busy_until_ = end;
  timeout_at_ = end + milliseconds{100 * get(Parameter::ct)};
}

void Module::destination_node(std::string_view name, Time at, int rate,
                              const std::optional<FrameAnswer>& frame) {
  // The name goes out as a broadcast; the node of that name answers over the air, and the
  // module points DH and DL at it: its MY, or its 64-bit address when it has no MY.
  const std::vector<RemoteNode> found = network_.discover(name, radio());
  Result result{Status::ok, std::nullopt};
  Time when = at + settings_.radio_delay;
  if (found.empty()) {
    result.status = Status::error;
    when = at + milliseconds{100 * get(Parameter::nt)};
  } else {
    const RemoteNode& node = found.front();
    const bool narrow = node.my < narrow_unused;
    parameters_.perform({"DH", hex(narrow ? 0 : node.sh), false});
    parameters_.perform({"DL", hex(narrow ? node.my : node.sl), false});
  }
  if (!frame) {
    send_text(shown(result) + '\r', when, rate);
    // In command mode its OK also ends command mode.
    leave_after_busy_ = result.status == Status::ok;
  } else if (frame->id != 0) {
    send_frame(response(frame->letters, frame->id, result), when, rate);
  }
  discovery_frame_.reset();
  busy_until_ = when;
  timeout_at_ = when + milliseconds{100 * get(Parameter::ct)};
}

void Module::end_discovery(Time at) {
  busy_until_.reset();
  if (std::exchange(leave_after_busy_, false) && state_ == State::command) {
    leave_command_mode(at);
    apply_changes();
  }
  // What came meanwhile, in order, as long as no new discovery starts.
  while (!busy_until_ && !deferred_.empty()) {
    const Deferred next = std::move(deferred_.front());
    deferred_.pop_front();
    if (!next.frame && state_ == State::command) execute_line(next.content, at, next.rate);
    if (next.frame && state_ != State::command) execute_frame(next.content, at, next.rate);
  }
}

void Module::remote_traffic(Time at) {
  std::string bytes = settings_.remote_data;
  if (active_ap_ != 0) {
    std::string data{receive_16};
    data += big_endian(remote_source, 2);
    data += remote_rssi;
    data += '\0'; // options
    data += settings_.remote_data;
    bytes = api::frame(data, active_ap_ == 2);
  }
  // A packet whole or not at all, so that the host never gets a frame cut short.
  if (outbox_.size_at(at) + bytes.size() > host_buffer) {
    if (lost_.size() >= transmitted_limit) lost_.erase(lost_.begin());
    lost_.push_back({at, std::move(bytes), {}});
    ++usage_.losses;
    return;
  }
  send(std::move(bytes), at, host_rate_);
}

void Module::flush_air(Time at) {
  // Transparent data goes where DH and DL say.
  const Address to = destination(get(Parameter::dh), get(Parameter::dl));
  network_.send_packet(to, air_.size(), at, radio());
  transmitted({at, std::exchange(air_, {}), network_.receiver(to, radio())});
}

void Module::transmitted(Packet packet) {
  if (transmitted_.size() >= transmitted_limit) transmitted_.erase(transmitted_.begin());
  transmitted_.push_back(std::move(packet));
}

void Module::send(std::string bytes, Time at, int rate, bool from_radio) {
  // A host at another speed receives garbage; make it bytes that are plainly not text.
  if (rate != 0 && rate != line_rate()) {
    for (char& byte : bytes)
      byte = static_cast<char>(static_cast<unsigned char>(byte) | 0x80U);
  }
  if (bytes.empty()) return;
  pending_.emplace(at, Outgoing{std::move(bytes), tx_byte_time(), from_radio});
}

void Module::to_host_buffer(Time at) {
  while (!pending_.empty() && pending_.begin()->first <= at) {
    const Time ready = pending_.begin()->first;
    Outgoing outgoing = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    // An answer over the air that comes faster than the line takes them is lost whole; the
    // module's own answers and a discovery's records wait, up to a limit a real module's
    // buffer never reaches.
    // What the line carried by then has left the buffer, whenever the host comes for it.
    const std::size_t room = outgoing.from_radio ? host_buffer : outbox_limit;
    if (outbox_.size_at(ready) + outgoing.bytes.size() > room) {
      if (lost_.size() >= transmitted_limit) lost_.erase(lost_.begin());
      lost_.push_back({ready, std::move(outgoing.bytes), {}});
      ++usage_.losses;
      continue;
    }
    outbox_.queue(ready, std::move(outgoing.bytes), outgoing.byte_time);
  }
}

void Module::send_text(const std::string& text, Time at, int rate) {
  send(settings_.reply_noise + text, at, rate);
}

void Module::send_frame(const std::string& data, Time at, int rate, bool from_radio) {
  send(api::frame(data, active_ap_ == 2), at, rate, from_radio);
}

} // namespace rfsim
