#include "orders.h"

#include <cstring>

#include "echo.h"
#include "json.h"

std::vector<ToolLine> order_lines(int count, char* const* orders) {
  std::vector<ToolLine> lines;
  for (int i = 0; i < count; ++i) {
    const char* text = orders[i];
    if (std::strlen(text) > order_limit) {
      lines.push_back({{}, {}, {}, "Too long order to execute:" + hide_keys(text) + "\n"});
    } else {
      const std::string line = std::string(text) + "\r\n";
      lines.push_back({line, hide_keys(line), {}, {}});
    }
  }
  return lines;
}

std::string orders_as_json(char* const* orders, const RunResult& run) {
  std::string json = "[";
  for (std::size_t i = 0; i < run.reached; ++i) {
    if (i > 0) json += ',';
    const std::optional<std::string>& reply = run.replies[i];
    json += "{\"order\":" + json_string(hide_keys(orders[i])) + ",\"reply\":";
    json += reply ? json_string(*reply) : "null";
    json += '}';
  }
  return json + "]\n";
}
