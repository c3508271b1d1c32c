#pragma once
// API frames for tests that drive the emulator's protocol logic on a simulated clock: frame data
// built from bytes, the frames found in what reached the host.

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsim/frame.h"
#include "support/module_host.h"

namespace test {

inline std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values)
    text += static_cast<char>(value);
  return text;
}

/// Frame data of an AT command: type, frame id, the letters, the parameter.
inline std::string at(std::string_view letters, int id = 1, std::string_view parameter = "",
                      int type = 0x08) {
  return bytes({type, id}) + std::string(letters) + std::string(parameter);
}

/// Frame data of the response to it.
inline std::string response(std::string_view letters, int id, int status,
                            std::string_view value = "") {
  return bytes({0x88, id}) + std::string(letters) + bytes({status}) + std::string(value);
}

inline std::vector<std::string> frames_in(std::string_view stream, bool escaped) {
  rfsim::api::FrameReader reader;
  std::vector<std::string> frames;
  for (const char byte : stream) {
    if (std::optional<std::string> frame = reader.take(byte, escaped)) frames.push_back(*frame);
  }
  return frames;
}

/// Sends each frame and returns the frames that came back, in API mode `mode`.
inline std::vector<std::string> exchange(Host& host, const std::vector<std::string>& requests,
                                         int mode) {
  using namespace std::chrono_literals;
  std::string answers;
  for (const std::string& request : requests)
    answers += host.ask(rfsim::api::frame(request, mode == 2), 100ms);
  return frames_in(answers, mode == 2);
}

/// Settings of a module in API mode `mode`.
inline rfsim::Settings api(int mode, rfsim::Settings settings = instant()) {
  settings.ap = mode;
  return settings;
}

} // namespace test
