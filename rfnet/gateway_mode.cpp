#include "rfnet/gateway_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/exit_status.h"
#include "command_mode/command_mode.h"
#include "line/speeds.h"
#include "output/output.h"
#include "rfnet/net_run.h"
#include "run/run_state.h"
#include "run/signals.h"

namespace {

constexpr const char* held_in_switch = "Stopping once the module is back in AT mode\n";

// Whether the module answers a frame: a read of AP, with no transcript.
bool answers_frames(SerialLink& link, const CommandLine& line) {
  RunOptions options = line.options;
  options.auto_speed = false;
  options.wait_for_answers = true;
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  bool answered = false;
  {
    Run probe(link, options, nowhere < 0 ? STDERR_FILENO : nowhere);
    const RunResult run = run_lines(probe, {read_line(Target{}, "ap")}, AtcnEcho::hidden);
    answered = !run.answers.empty() && answered_ok(run.answers.front());
  }
  if (nowhere >= 0) close(nowhere);
  return answered;
}

// Command mode's lines end in CR, taken in as LF; frames are taken as they come.
void use_line_kind(SerialLink& link, LineKind kind) {
  link.kind = kind;
  std::string reason;
  set_line_speed(link, link.speed, reason); // a device that refused it fails the next run
}

void say(const CommandLine& line, const std::string& text) {
  if (line.options.verbosity != Verbosity::quiet) say_after_run(text);
}

} // namespace

int take_gateway_into_api_mode(SerialLink& link, CommandLine& line, GatewayMode& mode) {
  // With speed mode auto, command mode finds the speed (+++ works in API mode too).
  if (!line.options.auto_speed && answers_frames(link, line)) return -1;
  if (caught_signal() != 0) return exit_signal_base + caught_signal();
  const std::string wanted = line.options.protocol->escaped ? "2" : "1";
  RunOptions options = line.options;
  options.protocol = &command_mode_protocol;
  options.wait_for_answers = true;
  options.json_output = false;
  bool in_at_mode = false;
  // Once AP is set, atcn applies it: a signal waits for the module to be put back.
  hold_signals(held_in_switch);
  use_line_kind(link, LineKind::text);
  const RunResult run =
      run_tool(link, options, {read_line(Target{}, "ap")}, AtcnEcho::hidden,
               [&, asked = false](const std::vector<Answer>& answers) mutable -> FollowUpLines {
                 if (asked || caught_signal() != 0 || !answered_ok(answers.front())) return {};
                 asked = true;
                 in_at_mode = answers.front().value == "0";
                 if (!in_at_mode) return {};
                 ToolLine set = set_line(Target{}, "ap", wanted);
                 return std::vector<ToolLine>{std::move(set)};
               });
  use_line_kind(link, LineKind::binary);
  const bool switched = in_at_mode && run.answers.size() > 1 && answered_ok(run.answers.back());
  mode.switched = switched;
  line.options.auto_speed = false; // the search found the module's speed
  if (switched) {
    say(line, "The module on " + std::string(link.path) +
                  " is in AT mode (AP=0): in API mode (AP=" + wanted +
                  ") for this run, not saved, and back in AT mode at its end\n");
  }
  release_signals();
  if (caught_signal() != 0) {
    put_gateway_back(link, line, mode);
    return exit_signal_base + caught_signal();
  }
  if (run.status != exit_completed) return run.status;
  if (in_at_mode && !switched) return exit_error_answer;
  return -1;
}

void put_gateway_back(SerialLink& link, const CommandLine& line, const GatewayMode& mode) {
  if (!mode.switched) return;
  hold_signals(held_in_switch);
  // A signal put the line's settings back as they were found: the run's again, for this.
  if (!link.restore_pending.exchange(true)) use_line_kind(link, LineKind::binary);
  // Where the run saved, AP=0 is saved with the rest: queued, written, then applied, the frame
  // of the apply the last one the module takes.
  std::vector<ToolLine> lines;
  if (mode.saves) {
    lines.push_back(set_line(Target{}, "ap", "0"));
    lines.push_back(action_line(Target{}, "wr", Effect::at_the_end));
    lines.push_back(action_line(Target{}, "ac", Effect::at_once));
  } else {
    lines.push_back(set_line(Target{}, "ap", "0"));
    lines.back().request.apply = true;
  }
  lines.front().heading = "The local module, back in AT mode";
  CommandLine quiet_json = line;
  quiet_json.options.json_output = false;
  // A discovery that a signal cut short holds the module's answers until its end: asked again.
  bool back = false;
  for (int attempt = 0; attempt < 3 && !back; ++attempt) {
    const RunResult run = run_network(link, quiet_json, lines);
    back = !run.answers.empty() && answered_ok(run.answers.back());
    if (run.status == exit_port_failure) break;
  }
  release_signals();
  if (!back) {
    std::fprintf(stderr,
                 "The module on %s may stay in API mode (AP=1) until a reset: put it back with "
                 "rfsend --api %s %s atap0\n",
                 link.path, link.path, mode_of(link.speed));
  }
}
