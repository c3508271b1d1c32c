#include "api/api_in_flight.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/api_exchange.h"
#include "api/api_state.h"
#include "api/api_values.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "run/answers.h"
#include "run/progress_line.h"
#include "run/run_state.h"

namespace {

// One group's lines, made when its turn comes and dropped once all are answered, in order,
// and how far they have come.
struct Queue {
  std::vector<ToolLine> lines;
  std::size_t next = 0;     // the next line to send
  int attempt = 0;          // how often the radio failed it so far
  std::uint64_t mark = 0;   // where the transcript stood once the echo of the line out was shown
  std::size_t finished = 0; // lines answered
  bool made = false;        // its lines are made
  bool unreachable = false; // the radio failed a request every time
  bool failed = false;      // a request got no answer or failed
};

struct Flight {
  std::size_t line;
  std::size_t queue;
  InFlight sent;
  Time until;
  int attempt = 0;           // 0 the first time
  bool acknowledged = false; // a transmit status said it was delivered
};

// Whether `answer` says the radio did not deliver the request.
bool radio_failed(const Answer& answer) {
  return answer.status == AnswerStatus::transmission_failed;
}

class Exchange {
public:
  Exchange(Run& run, LineGroups& groups)
      : run_(run), groups_(groups), queues_(groups.targets.size()) {}

  void run() {
    for (std::size_t q = 0; q < queues_.size(); ++q)
      ready_.insert(q);
    send_what_fits();
    while (!flights_.empty() && !stop_requested(run_.stop)) {
      show_progress_now();
      const Time until = due(
          *std::min_element(flights_.begin(), flights_.end(),
                            [this](const Flight& a, const Flight& b) { return due(a) < due(b); }));
      long left = ms_between(run_.clock.now(), until);
      // On a terminal the status line's time goes on while nothing comes.
      if (run_.transcript.progress.on) left = std::min(left, progress_interval_ms);
      std::string data;
      if (left > 0 && await_answer(run_, data, left)) {
        take(data);
      } else {
        expire();
      }
      send_what_fits();
    }
    end_progress(run_.transcript);
  }

private:
  static constexpr long progress_interval_ms = progress_interval.count();

  // Starts the queues that wait, the earliest first, while the module has room for their
  // next frame; a frame goes alone when nothing else is in flight.
  void send_what_fits() {
    while (!ready_.empty() && !stop_requested(run_.stop)) {
      const std::size_t q = *ready_.begin();
      if (!start_next(q)) return;
      ready_.erase(ready_.begin());
    }
  }

  // The next request of queue `q`: sent, or answered at once (refused before it could go, or
  // its module unreachable); true unless it waits for room in the module's buffer.
  bool start_next(std::size_t q) {
    Queue& queue = queues_[q];
    if (!queue.made) make(q);
    while (queue.next < queue.lines.size()) {
      const std::size_t i = queue.next;
      const ToolLine& line = queue.lines[i];
      const Request& request = line.request;
      if (!line.refusal.empty() || request.fault != OrderFault::none) {
        ++queue.next;
        // Refused before it could go: as the protocol's exchange of one line says it.
        show_node(q);
        record(q, i, run_.protocol.exchange(run_, line));
        continue;
      }
      if (queue.unreachable) {
        ++queue.next;
        const Answer failed{AnswerStatus::transmission_failed, {}, {}};
        show_node(q);
        end_open_echo(run_);
        if (!show_quiet_failure(run_, line, failed))
          show_line(run_.transcript, answer_lines(run_, line, failed, SettingWaits::no));
        record(q, i, failed);
        continue;
      }
      if (!send(q, i, queue.attempt)) return false;
      ++queue.next;
      return true;
    }
    return true;
  }

  // Sends line `i` of queue `q` as its attempt `attempt`; false when the module has no room
  // for it now, or the line is lost.
  bool send(std::size_t q, std::size_t i, int attempt) {
    const Request& request = queues_[q].lines[i].request;
    const std::string command = command_letters(request.letters);
    const ApiBytes parameter = parameter_bytes(command, request.parameter);
    if (!flights_.empty() && !room_for(frame_bytes(request, parameter.size()))) return false;
    const FrameRequest frame{request.target, request.apply ? Effect::at_once : Effect::at_the_end,
                             command, parameter};
    InFlight sent;
    if (!send_request_frame(run_, frame, sent, FrameStart::keep_answers)) return false;
    in_flight_bytes_ += sent.bytes;
    // The echo shows when the request first goes; a retry's answer shows after that echo.
    if (attempt == 0) {
      show_node(q);
      queues_[q].mark = show_sent(run_, queues_[q].lines[i]);
    }
    const Time until = after_ms(run_.clock.now(), run_.options.answer_timeout_ms);
    flights_.push_back({i, q, std::move(sent), until, attempt, false});
    return true;
  }

  // Whether the module has room for one more frame of `bytes` now.
  bool room_for(std::size_t bytes) const {
    if (flights_.size() >= most_frames_in_flight) return false;
    return run_.link.flow == LineFlow::rtscts || in_flight_bytes_ + bytes <= module_receive_window;
  }

  // A frame's length on the wire, before it is built: the head, the data and the checksum,
  // and with escapes (AP=2) the most it can grow to.
  std::size_t frame_bytes(const Request& request, std::size_t parameter) const {
    // Frame data: type, id, (a remote one's 8 + 2 address bytes and options), two letters.
    const std::size_t data = (request.target.remote ? 15 : 4) + parameter;
    const std::size_t escapes = run_.protocol.escaped ? data + 3 : 0;
    return 4 + data + escapes;
  }

  void take(const std::string& data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    if (take_tx_status(frame)) return;
    AtResponse got;
    const bool response = api_parse_response(frame, got);
    const auto flight = std::find_if(flights_.begin(), flights_.end(), [&](const Flight& f) {
      return response && answers_request(got, f.sent);
    });
    if (flight == flights_.end()) {
      pass_over_frame(run_, frame);
      return;
    }
    if (flight->sent.target.remote) radio_through_before(flight);
    finish(flight, answer_of(got));
  }

  // A transmit status for one of the requests: delivered frees its bytes in the module's
  // buffer; no acknowledgement or a busy channel fails it, as a remote response's status 4.
  bool take_tx_status(std::span<const std::uint8_t> frame) {
    if (frame.size() < 3 || frame[0] != frame_tx_status) return false;
    const auto flight = std::find_if(flights_.begin(), flights_.end(),
                                     [&](const Flight& f) { return f.sent.frame_id == frame[1]; });
    if (flight == flights_.end()) return false;
    if (frame[2] == 0) {
      if (!flight->acknowledged) in_flight_bytes_ -= flight->sent.bytes;
      flight->acknowledged = true;
      return true;
    }
    finish(flight, {AnswerStatus::transmission_failed, {}, {}});
    return true;
  }

  // The module's radio sends the frames for it in the order they came: once one of them was
  // answered over the air, those written before it have left the module's buffer too.
  void radio_through_before(std::vector<Flight>::iterator answered) {
    for (auto flight = flights_.begin(); flight != answered; ++flight) {
      if (!flight->sent.target.remote || flight->acknowledged) continue;
      in_flight_bytes_ -= flight->sent.bytes;
      flight->acknowledged = true;
    }
  }

  void expire() {
    const Time now = run_.clock.now();
    for (auto flight = flights_.begin(); flight != flights_.end();) {
      if (due(*flight) > now) {
        ++flight;
        continue;
      }
      flight = finish(flight, {AnswerStatus::no_answer, {}, {}});
    }
  }

  // When the wait for `flight`'s answer ends: later while the module holds it for a discovery
  // that a run before left running.
  Time due(const Flight& flight) const {
    return answer_due(run_, flight.until, run_.options.answer_timeout_ms);
  }

  // The end of a flight: the request goes out again when the radio failed it and it has tries
  // left, else its answer is recorded and its queue goes on.
  std::vector<Flight>::iterator finish(std::vector<Flight>::iterator flight, Answer answer) {
    const std::size_t q = flight->queue;
    const std::size_t i = flight->line;
    const int attempt = flight->attempt;
    if (!flight->acknowledged) in_flight_bytes_ -= flight->sent.bytes;
    const std::ptrdiff_t at = flights_.erase(flight) - flights_.begin();
    Queue& queue = queues_[q];
    ready_.insert(q);
    if (radio_failed(answer) && attempt < radio_retries) {
      // The same line again, as soon as the module has room for it.
      --queue.next;
      queue.attempt = attempt + 1;
      return flights_.begin() + at;
    }
    queue.attempt = 0;
    if (radio_failed(answer)) queue.unreachable = true;
    const ToolLine& line = queue.lines[i];
    show_node(q);
    show_answer(run_, line, queue.mark, answer, SettingWaits::no);
    record(q, i, std::move(answer));
    return flights_.begin() + at;
  }

  // Makes group `q`'s lines, now that its turn has come.
  void make(std::size_t q) {
    Queue& queue = queues_[q];
    queue.lines = group_lines(groups_, q);
    queue.made = true;
  }

  // Takes line `i` of queue `q`'s answer; a group answered whole lets its lines go.
  void record(std::size_t q, std::size_t i, Answer answer) {
    Queue& queue = queues_[q];
    ++queue.finished;
    if (answer.status == AnswerStatus::no_answer || radio_failed(answer)) queue.failed = true;
    groups_.answers[groups_.first[q] + i] = std::move(answer);
    if (queue.finished < queue.lines.size()) return;
    ++(queue.failed ? failed_ : answered_);
    queue = Queue{};
    queue.made = true;
  }

  // Shows the heading of queue `q`'s node unless its lines are the last shown and the heading
  // above them is still there: each line shows under its own node's heading, after a gap in
  // the transcript too.
  void show_node(std::size_t q) {
    if (shown_queue_ == q && heading_at_ >= run_.transcript.kept_from) return;
    shown_queue_ = q;
    end_open_echo(run_);
    heading_at_ = run_.transcript.shown;
    if (!groups_.headings[q].empty()) show_line(run_.transcript, groups_.headings[q] + "\n");
  }

  void show_progress_now() {
    Transcript& transcript = run_.transcript;
    const Time now = run_.clock.now();
    const std::chrono::milliseconds elapsed =
        transcript.progress.started
            ? std::chrono::duration_cast<std::chrono::milliseconds>(now - transcript.progress.since)
            : std::chrono::milliseconds(0);
    show_progress(transcript, progress_text({false, queues_.size(), answered_, failed_}, elapsed),
                  now);
  }

  Run& run_;
  LineGroups& groups_;
  std::vector<Queue> queues_;
  std::set<std::size_t> ready_; // queues whose next line may go
  std::vector<Flight> flights_;
  std::size_t in_flight_bytes_ = 0;
  std::optional<std::size_t> shown_queue_; // the queue whose node's lines were shown last
  std::uint64_t heading_at_ = 0;           // where the transcript stood before its heading
  std::size_t answered_ = 0;
  std::size_t failed_ = 0;
};

} // namespace

void exchange_in_flight(Run& run, LineGroups& groups) { Exchange(run, groups).run(); }
