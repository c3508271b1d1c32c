#include "api/api_in_flight.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/api_exchange.h"
#include "api/api_state.h"
#include "api/frame_summary.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "run/answers.h"
#include "run/run_state.h"

namespace {

// The lines of one target, in order, and how far they have come.
struct Queue {
  Target target;
  std::vector<std::size_t> lines;
  std::size_t next = 0;
  std::string heading; ///< its first line's: shown again where another node's lines came between
};

struct Flight {
  std::size_t line;
  std::size_t queue;
  InFlight sent;
  Time until;
  std::uint64_t mark; ///< where the transcript stood once its echo was shown
};

class Exchange {
public:
  Exchange(Run& run, std::span<const ToolLine> lines, std::span<Answer> answers)
      : run_(run), lines_(lines), answers_(answers) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Target& target = lines[i].request.target;
      auto queue = std::find_if(queues_.begin(), queues_.end(),
                                [&](const Queue& q) { return same_target(q.target, target); });
      if (queue == queues_.end())
        queue = queues_.insert(queues_.end(), Queue{target, {}, 0, lines[i].heading});
      queue->lines.push_back(i);
    }
  }

  void run() {
    for (std::size_t q = 0; q < queues_.size() && !stop_requested(run_.stop); ++q)
      start_next(q);
    while (!flights_.empty() && !stop_requested(run_.stop)) {
      const Time until =
          std::min_element(flights_.begin(), flights_.end(), [](const Flight& a, const Flight& b) {
            return a.until < b.until;
          })->until;
      const long left = ms_between(run_.clock.now(), until);
      std::string data;
      if (left > 0 && await_answer(run_, data, left)) {
        take(data);
      } else {
        expire();
      }
    }
  }

private:
  // Sends the next request of queue `q` that goes out; lines that cannot are answered at once.
  void start_next(std::size_t q) {
    Queue& queue = queues_[q];
    while (queue.next < queue.lines.size()) {
      const std::size_t i = queue.lines[queue.next++];
      const Request& request = lines_[i].request;
      if (!lines_[i].refusal.empty() || request.fault != OrderFault::none) {
        // Refused before it could go: as the protocol's exchange of one line says it.
        show_node(q);
        answers_[i] = run_.protocol.exchange(run_, lines_[i]);
        continue;
      }
      const std::string command = command_letters(request.letters);
      const ApiBytes parameter = parameter_bytes(command, request.parameter);
      const FrameRequest frame{request.target, request.apply ? Effect::at_once : Effect::at_the_end,
                               command, parameter};
      InFlight sent;
      if (!send_request_frame(run_, frame, sent, FrameStart::keep_answers)) return;
      show_node(q);
      const std::uint64_t mark = show_sent(run_, lines_[i]);
      flights_.push_back({i, q, std::move(sent),
                          after_ms(run_.clock.now(), run_.options.answer_timeout_ms), mark});
      return;
    }
  }

  void take(const std::string& data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::span<const std::uint8_t> frame(bytes, data.size());
    AtResponse got;
    const auto flight = std::find_if(flights_.begin(), flights_.end(), [&](const Flight& f) {
      return api_parse_response(frame, got) && answers_request(got, f.sent);
    });
    if (flight == flights_.end()) {
      show_aside(run_, api_frame_summary_line(frame));
      return;
    }
    finish(flight, answer_of(got));
  }

  void expire() {
    const Time now = run_.clock.now();
    for (auto flight = flights_.begin(); flight != flights_.end();) {
      if (flight->until > now) {
        ++flight;
        continue;
      }
      flight = finish(flight, {AnswerStatus::no_answer, {}, {}});
    }
  }

  std::vector<Flight>::iterator finish(std::vector<Flight>::iterator flight, Answer answer) {
    const std::size_t i = flight->line;
    const std::size_t q = flight->queue;
    const std::uint64_t mark = flight->mark;
    if (run_.transcript.shown != mark) show_node(q);
    show_answer(run_, lines_[i], mark,
                answer_after_echo(run_, lines_[i], answer, SettingWaits::no));
    answers_[i] = std::move(answer);
    const auto next = flights_.erase(flight);
    const std::ptrdiff_t at = next - flights_.begin();
    start_next(q);
    return flights_.begin() + at;
  }

  // Shows the heading of queue `q`'s node unless its lines are the last shown: each line shows
  // under its own node's heading.
  void show_node(std::size_t q) {
    if (shown_queue_ == q) return;
    shown_queue_ = q;
    end_open_echo(run_);
    if (!queues_[q].heading.empty()) show_line(run_.transcript, queues_[q].heading + "\n");
  }

  Run& run_;
  std::span<const ToolLine> lines_;
  std::span<Answer> answers_;
  std::vector<Queue> queues_;
  std::vector<Flight> flights_;
  std::optional<std::size_t> shown_queue_; ///< the queue whose node's lines were shown last
};

} // namespace

void exchange_in_flight(Run& run, std::span<const ToolLine> lines, std::span<Answer> answers) {
  Exchange(run, lines, answers).run();
}
