#include "rfsend/orders_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/error_text.h"
#include "run/file_input.h"

namespace {

// Far more orders than any run sends: a larger file is no list of orders.
constexpr std::size_t largest_file = 1 << 20;

bool unreadable(const char* path, const char* why) {
  std::fprintf(stderr, "Unable to read the orders %s - %s\n", path, why);
  return false;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string::npos; }

} // namespace

bool read_orders(const char* path, std::vector<std::string>& orders) {
  std::string text;
  const bool from_input = std::string_view(path) == "-";
  const int error = from_input ? read_input_heeding_signals(STDIN_FILENO, text, largest_file)
                               : read_file_heeding_signals(path, text, largest_file);
  // A signal ended the wait for the orders: the tool ends by it, with nothing more to say.
  if (error == ECANCELED) return false;
  if (error == EFBIG) return unreadable(path, "it is over 1 MiB");
  if (error != 0) return unreadable(path, error_text(error));
  // An order goes to the module as a C string would end it: a NUL would cut it short.
  if (text.find('\0') != std::string::npos) return unreadable(path, "an order holds a NUL byte");
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!blank(line)) orders.emplace_back(line);
  }
  return true;
}
