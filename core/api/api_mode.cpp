#include "api/api_mode.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "api/api_exchange.h"
#include "api/api_in_flight.h"
#include "api/api_state.h"
#include "api/api_values.h"
#include "api/frame_reader.h"
#include "api/frame_summary.h"
#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "catalog/tool_line.h"
#include "line/speeds.h"
#include "module/discovery_time.h"
#include "run/answers.h"
#include "run/echoed_write.h"
#include "run/line_writer.h"
#include "run/run_loop.h"
#include "run/run_state.h"
#include "run/speed_search.h"

namespace {

// ND's last response comes when the node discovery time NT has passed; the wait adds a margin.
constexpr long discovery_margin_ms = 1000;

// A module at the wrong speed sends nothing that decodes; one at the right one answers a read
// within a few ms once the frame and its answer (some 20 bytes both ways) have crossed the line.
constexpr long probe_ms = 100;
constexpr std::size_t probe_bytes = 24;
// Around the module's guard time on each side of "+++": a loaded machine's scheduling.
constexpr long plus_margin_ms = 200;

// How long to wait for ND's last response: the module's NT, read first, and a margin.
long discovery_wait_ms(Run& run) {
  long discovery_ms = default_discovery_time_ms;
  Answer nt;
  if (exchange(run, local_read(std::string(command_for(CommandUse::discovery_time))),
               run.options.answer_timeout_ms, nt) &&
      nt.status == AnswerStatus::ok) {
    if (const long read = discovery_time_of(nt.value); read >= 0) discovery_ms = read;
  }
  return std::max(run.options.answer_timeout_ms, discovery_ms + discovery_margin_ms);
}

// One try of speed mode auto: a read of AP, for `wait_ms` and the time its frame and answer
// need on the line at this speed. What came before, at another speed, is flushed. The read
// goes queued: it applies nothing that an interrupted run left queued (a BD, say).
bool probe(Run& run, long wait_ms) {
  const long wait = wait_ms + line_time(probe_bytes, run.link.speed).count();
  Answer answer;
  return exchange(run, local_read(std::string(command_for(CommandUse::api_mode))), wait, answer,
                  FrameStart::flush_input);
}

// The first search: a short wait at each speed, enough for a module that answers at once.
bool probe_here(Run& run) { return probe(run, probe_ms); }

// The module's lines since its words were cleared, each ended by its CR; what follows the
// last CR is not a line yet.
std::vector<std::string> word_lines(const ApiModeState& api) {
  std::vector<std::string> lines;
  for (std::size_t from = 0, end = 0; (end = api.words.find('\r', from)) != std::string::npos;
       from = end + 1)
    lines.push_back(api.words.substr(from, end - from));
  return lines;
}

// Waits up to `ms` for the module's `count`th line, and returns that line; empty when none came.
std::string heard_line(Run& run, long ms, std::size_t count) {
  const ApiModeState& api = api_of(run);
  run_until(run, after_ms(run.clock.now(), ms), [&] { return word_lines(api).size() >= count; });
  const std::vector<std::string> lines = word_lines(api);
  return lines.size() >= count ? lines[count - 1] : std::string();
}

// A module in AT mode (AP=0, the factory's) passes frames on over the air as data and answers
// none of them: after the silence of the read before, "+++" asks whether it is there, its "OK"
// a guard time later says so, and its AP, read then, what it takes. atcn takes it out of
// command mode again.
bool answers_plus(Run& run) {
  ApiModeState& api = api_of(run);
  const long guard = run.options.module_guard_time_ms + plus_margin_ms;
  if (const long rest = guard - ms_since_last_write(run); rest > 0 && !pause_ms(run, rest))
    return false;
  api.words.clear();
  api.hearing_words = true;
  bool heard = write_line(run, "+++");
  if (heard) show(run.transcript, "+++\n");
  heard = heard &&
          heard_line(run, guard + plus_margin_ms + line_time(3, run.link.speed).count(), 1) == "OK";
  if (heard) {
    show(run.transcript, "OK\n");
    const std::string ap = "at" + lower_letters(command_for(CommandUse::api_mode));
    if (write_line(run, ap + "\r")) {
      show(run.transcript, ap + "\n");
      api.found_ap = heard_line(run, run.options.answer_timeout_ms, 2);
      if (!api.found_ap.empty()) show(run.transcript, api.found_ap + "\n");
    }
    const std::string atcn = "at" + lower_letters(command_for(CommandUse::leave_command_mode));
    if (write_line(run, atcn + "\r")) {
      show(run.transcript, atcn + "\n");
      if (heard_line(run, run.options.answer_timeout_ms, 3) == "OK") show(run.transcript, "OK\n");
    }
  }
  api.hearing_words = false;
  api.answers_in_command_mode = heard;
  return heard;
}

// The second, when the first found none: a longer wait at each speed, the run's timeout up to
// the silence that "+++" needs after it (a module that takes frames answers one in
// milliseconds), and then whether a module in AT mode is there.
bool probe_patiently(Run& run) {
  const long silence = run.options.module_guard_time_ms + plus_margin_ms;
  if (probe(run, std::min(run.options.answer_timeout_ms, silence))) return true;
  return !stop_requested(run.stop) && !run.outcome.lost && answers_plus(run);
}

// The silence, and the likely cause: a module that is not in the API mode asked for.
void report_api_silence(Run& run) {
  if (const unsigned leftovers = api_of(run).leftovers_seen; leftovers > 0) {
    // Its answers to a run before say that it speaks these frames.
    show_message(run.transcript, silence_line(run) + "The module sent " +
                                     std::to_string(leftovers) +
                                     (leftovers == 1 ? " answer" : " answers") +
                                     " to a run before, but none to this run's requests\n");
    return;
  }
  const std::string path = run.link.path;
  const std::string option = run.protocol.escaped ? "--api=escaped" : "--api";
  const std::string ap = run.protocol.escaped ? "2" : "1";
  show_message(run.transcript, silence_line(run) + option + " needs a module with AP=" + ap +
                                   ": set it with rfsend --wait " + path + " " +
                                   mode_of(run.link.speed) + " atap" + ap +
                                   " atwr; at another speed, speed_mode auto finds it\n");
}

void take_frames(Run& run, std::string_view bytes) {
  if (ApiModeState& api = api_of(run); api.hearing_words) api.words.append(bytes);
  for (const char byte : bytes)
    read_frame_byte(run, byte);
}

// Whether the module on the line answers frames, so that a remote module that does not answer is
// the silent one; otherwise the local one is (AP=0, another speed). A frame seen in the run says
// so; without one, a read of the local module's AP asks.
bool remote_heard(Run& run) {
  if (api_of(run).frames_seen > 0) return true;
  Answer answer;
  return exchange(run, local_read(std::string(command_for(CommandUse::api_mode))),
                  run.options.answer_timeout_ms, answer);
}

// After `frame` went out: a setting that waits is queued on its module, and one that applies
// applies what waits there. Returns whether the request is a setting that waits.
bool note_queue(Run& run, const FrameRequest& frame) {
  const bool apply = frame.applies == Effect::at_once;
  const bool sets = !apply && !frame.parameter.empty();
  if (sets) {
    api_of(run).queued_pending = true;
    api_of(run).queued_target = frame.target;
  } else if (apply && same_target(frame.target, api_of(run).queued_target)) {
    api_of(run).queued_pending = false;
  }
  return sets;
}

} // namespace

bool enter_api_mode(Run& run) {
  drop_answers(run.answers);
  if (!run.options.auto_speed) return true;
  const bool patient = run.options.answer_timeout_ms > probe_ms;
  if (!search_module_speed(run, probe_here, patient ? probe_patiently : nullptr)) return false;
  if (!api_of(run).answers_in_command_mode) return true;
  // Found, but it takes no frames of this kind: AT mode (frames go out over the air as data),
  // or the other API mode.
  const std::string option = run.protocol.escaped ? "--api=escaped" : "--api";
  const std::string ap = run.protocol.escaped ? "2" : "1";
  const std::string found = api_of(run).found_ap;
  const bool readable = found.size() == 1 && found[0] >= '0' && found[0] <= '9';
  show_message(run.transcript, "The module answers in AT command mode" +
                                   (readable ? " (AP=" + found + ")" : std::string()) +
                                   ", not to these frames: " + option + " needs AP=" + ap +
                                   ": set it with rfsend --wait " + std::string(run.link.path) +
                                   " " + mode_of(run.link.speed) + " atap" + ap + " atwr\n");
  run.outcome.no_module = true;
  return false;
}

Answer send_api_command(Run& run, const ToolLine& line) {
  const Request& request = line.request;
  if (request.fault == OrderFault::not_at_command) {
    // A frame carries a command and its parameter: there is nothing to send for this one.
    // The refusal is an error line: --quiet keeps it.
    (run.transcript.quiet ? show_message : show)(
        run.transcript, "Not an AT command:" + hide_keys(request.verbatim.value_or("")) + "\n");
    return {AnswerStatus::refused, {}, {}};
  }
  if (request.fault != OrderFault::none) {
    // What the module would have answered such a line in command mode.
    show(run.transcript, line.echo + "ERROR (" + order_fault_text(request.fault) + ")\n");
    return {AnswerStatus::error, {}, {}};
  }
  const std::string command = command_letters(request.letters);
  // A read goes queued too: it then never applies settings that an interrupted run left
  // queued in the module.
  const long timeout = is_command_for(command, CommandUse::discover) && !request.target.remote
                           ? discovery_wait_ms(run)
                           : run.options.answer_timeout_ms;
  // A stop while NT was read starts no discovery: the module would go on with it after the run.
  if (stop_requested(run.stop)) return {AnswerStatus::stopped, {}, {}};
  const ApiBytes parameter = parameter_bytes(command, request.parameter);
  Answer answer;
  const FrameRequest frame{request.target, request.apply ? Effect::at_once : Effect::at_the_end,
                           command, parameter};
  std::uint64_t mark = 0;
  if (!exchange_shown(run, line, frame, timeout, answer, mark)) {
    // A stop (a signal, a lost line) is no silence of the module, and a line lost says so.
    if (stop_requested(run.stop)) return {AnswerStatus::stopped, {}, {}};
    answer.status = AnswerStatus::no_answer;
    // A remote module is silent only where the module on the line answers frames at all.
    if (!request.target.remote || !remote_heard(run)) {
      show_after_echo(run, line, mark, "");
      note_silence(run);
      return answer;
    }
  }
  const SettingWaits waits =
      note_queue(run, frame) && answered_ok(answer) ? SettingWaits::yes : SettingWaits::no;
  show_answer(run, line, mark, answer, waits);
  return answer;
}

void send_api_commands(Run& run, LineGroups& groups) { exchange_in_flight(run, groups); }

bool leave_api_mode(Run& run, std::string_view /*echo: no "atcn" to show*/) {
  end_open_echo(run);
  if (run.outcome.no_module || run.outcome.lost || stop_requested(run.stop)) return false;
  if (!run.outcome.silent && api_of(run).queued_pending) {
    // The queued settings take effect together, and BD, ID and CH, sent last, only after this
    // answer: a remote module that moves is gone only once it has them all.
    const Target& target = api_of(run).queued_target;
    ToolLine shown = line_for(CommandUse::apply);
    shown.request.target = target;
    Answer answer;
    std::uint64_t mark = 0;
    const bool answered = exchange_shown(
        run, shown, {target, Effect::at_once, std::string(command_for(CommandUse::apply)), {}},
        run.options.answer_timeout_ms, answer, mark);
    if (!answered && stop_requested(run.stop)) return false;
    if (!answered) answer.status = AnswerStatus::no_answer;
    if (answered || (target.remote && remote_heard(run))) {
      api_of(run).queued_pending = false;
      if (refused_by_module(answer)) run.outcome.error_answer = true;
      // A remote module that did not take its AC applied none of what was queued.
      if (!answered_ok(answer) && !refused_by_module(answer)) run.outcome.remote_silent = true;
      show_answer(run, shown, mark, answer, SettingWaits::no);
      return answered_ok(answer);
    }
    note_silence(run);
  }
  if (run.outcome.silent) {
    report_api_silence(run);
    return false;
  }
  return true;
}

namespace {

// The two API modes differ only in their frames' escapes.
constexpr Protocol api_protocol(const char* name, ApiMode mode) noexcept {
  const bool escaped = mode == ApiMode::escaped;
  return {
      .name = name,
      .binary_input = true,
      .guard_time = false,
      .escaped = escaped,
      .make_state = make_api_state,
      .take_bytes = take_frames,
      .end_input = finish_frames,
      .quiet_after_ms = frame_quiet_ms,
      .line_quiet = drop_stalled_frame,
      .open = enter_api_mode,
      .exchange = send_api_command,
      .exchange_many = send_api_commands,
      .close = leave_api_mode,
  };
}

} // namespace

const Protocol api_mode_protocol = api_protocol("API mode", ApiMode::plain);
const Protocol api_escaped_protocol = api_protocol("API mode with escapes", ApiMode::escaped);
