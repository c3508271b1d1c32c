#include "bench/measure.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

#include "testkit/module_thread.h"
#include "testkit/run_program.h"

namespace bench {

namespace {

// Line speeds of the module's BD values, as its own table has them.
constexpr int bd_rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The modem status frame "hardware reset": 0x7E, a length of 2, 0x8A 0x00, its checksum.
constexpr std::size_t api_start_frame_bytes = 6;

double ms_between(rfsim::Time from, rfsim::Time to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// The remote AT command frames among `received` (AP=1): 0x7E, a two-byte length, type 0x17.
std::ptrdiff_t remote_commands(const std::string& received) {
  std::ptrdiff_t count = 0;
  for (std::size_t at = received.find('\x7e'); at != std::string::npos && at + 3 < received.size();
       at = received.find('\x7e', at + 1)) {
    if (received[at + 3] == '\x17') ++count;
  }
  return count;
}

double line_floor_ms(const rfsim::Settings& module, const std::string& received, std::size_t sent) {
  const double byte_ms = 10.0 * 1000.0 / bd_rates[module.bd];
  // The LF after a command's CR crosses the line while the module prepares its answer.
  std::size_t overlapped = 0;
  if (module.ap == 0) {
    for (std::size_t i = 1; i < received.size(); ++i)
      overlapped += received[i] == '\n' && received[i - 1] == '\r' ? 1U : 0U;
  }
  // In API mode the module says it has started, a frame that crossed before the run began.
  const std::size_t start_frame = module.ap != 0 ? api_start_frame_bytes : 0;
  const std::size_t answered = sent > start_frame ? sent - start_frame : 0;
  double floor = byte_ms * static_cast<double>(received.size() - overlapped + answered);
  // Each command: a CR ends a line in command mode, a start byte begins a frame in API mode.
  const char command_end = module.ap != 0 ? '\x7e' : '\r';
  const auto commands = std::count(received.begin(), received.end(), command_end);
  // A remote command (0x17) is answered after the radio's delay instead of the module's own.
  const auto remote = module.ap != 0 ? remote_commands(received) : 0;
  floor += static_cast<double>((commands - remote) * module.answer_delay.count() +
                               remote * module.radio_delay.count());
  // Behind an adapter an answer shorter than a USB packet reaches the host a latency timer
  // after its first byte has crossed: the timer less the time its other bytes take. Taken
  // over the answers' mean length this stays below the sum for the answers one by one.
  if (module.adapter_latency.count() > 0 && commands > 0) {
    const double answer_bytes = static_cast<double>(answered) / static_cast<double>(commands);
    const double held =
        static_cast<double>(module.adapter_latency.count()) - (answer_bytes - 1) * byte_ms;
    floor += static_cast<double>(commands) * std::max(0.0, held);
  }
  if (received.find("+++") != std::string::npos) floor += module.gt_ms;
  // The default node discovery time, 0x19 x 100 ms.
  std::string upper = received;
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (upper.find("ATND") != std::string::npos) {
    // The records come within NT, so their bytes cross the line during it: node i answers
    // MY i, SH 13A200, SL 40B00000+i, DB 24+i and NI NODEi, each with its CR, then an empty
    // line.
    floor += 2500;
    std::size_t record_bytes = 0;
    for (int node = 1; node <= module.nodes; ++node) {
      char record[96];
      record_bytes += static_cast<std::size_t>(std::snprintf(
          record, sizeof record, "%X\r13A200\r%X\r%X\rNODE%d\r\r", static_cast<unsigned>(node),
          0x40B00000U + static_cast<unsigned>(node), 0x24U + static_cast<unsigned>(node), node));
    }
    floor -= byte_ms * static_cast<double>(record_bytes);
  }
  return floor;
}

std::vector<rfsim::Time> line_starts(const std::vector<rfsim::Chunk>& chunks) {
  std::vector<rfsim::Time> starts;
  std::size_t seen = 0;      // bytes so far
  bool at_line_start = true; // the next byte begins a line
  for (const rfsim::Chunk& chunk : chunks) {
    for (const char byte : chunk.bytes) {
      if (at_line_start) starts.push_back(chunk.at);
      ++seen;
      // "+++" has no line end of its own.
      at_line_start = byte == '\n' || seen == 3;
    }
  }
  return starts;
}

void row_starts(const std::string& what) {
  static const auto started = std::chrono::steady_clock::now();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "rfbench: %s (at %.0f s)\n", what.c_str(), seconds);
}

Sample measure(const Program& program) {
  Sample sample;
  const test::ModuleThread module(program.module);
  if (!module.ok()) return sample;
  test::RunOptions options;
  options.limit = std::chrono::seconds(20);
  const test::RunResult run =
      test::run_program(test::with_port(program.argv, module.port()), options);
  sample.wall_s = run.seconds;
  sample.cpu_ms = run.cpu_seconds * 1000;
  sample.rss_mib = static_cast<double>(run.max_rss_kib) / 1024;
  sample.wakeups = static_cast<double>(run.wakeups);
  sample.ok = run.status == 0 && run.err.find(program.expect) != std::string::npos;
  module.get().settle();
  std::string received;
  for (const rfsim::Chunk& chunk : module.get().received())
    received += chunk.bytes;
  sample.floor_ms = line_floor_ms(program.module, received, module.get().sent());
  const std::vector<rfsim::Time> starts = line_starts(module.get().received());
  if (starts.size() >= 2) sample.guard_ms = ms_between(starts[0], starts[1]);
  for (std::size_t i = 2; i < starts.size(); ++i) {
    sample.pacing_ms.push_back(ms_between(starts[i - 1], starts[i]));
  }
  return sample;
}

Sample measure_at_once(const Program& program, int count) {
  Sample sample;
  std::vector<std::unique_ptr<test::ModuleThread>> modules;
  for (int i = 0; i < count; ++i) {
    modules.push_back(std::make_unique<test::ModuleThread>(program.module));
    if (!modules.back()->ok()) return sample;
  }
  test::RunOptions options;
  options.limit = std::chrono::seconds(60);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<test::Running>> runs;
  for (const auto& module : modules) {
    runs.push_back(
        std::make_unique<test::Running>(test::with_port(program.argv, module->port()), options));
  }
  sample.ok = true;
  for (const auto& run : runs) {
    const test::RunResult result = run->finish();
    sample.cpu_ms += result.cpu_seconds * 1000;
    sample.ok =
        sample.ok && result.status == 0 && result.err.find(program.expect) != std::string::npos;
  }
  sample.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return sample;
}

} // namespace bench
