#include "orders.h"

#include <cstring>

#include "at_order.h"
#include "hide_keys.h"
#include "json.h"
#include "node_records.h"
#include "order_kind.h"

std::vector<ToolLine> order_lines(const std::vector<char*>& orders, bool api_mode) {
  std::vector<ToolLine> lines;
  for (const char* text : orders) {
    AtOrder order;
    if (std::strlen(text) > order_limit) {
      lines.push_back({{}, {}, {}, "Too long order to execute:" + hide_keys(text) + "\n"});
    } else if (api_mode && parse_order(std::string_view(text).substr(std::strspn(text, " \n")),
                                       order) == OrderFault::not_at_command) {
      // A frame carries a command and its parameter: there is nothing to send for it.
      lines.push_back({{}, {}, {}, "Not an AT command:" + hide_keys(text) + "\n"});
    } else {
      const std::string line = std::string(text) + "\r\n";
      lines.push_back({line, hide_keys(line), {}, {}});
    }
  }
  return lines;
}

std::string orders_as_json(const std::vector<char*>& orders, const RunResult& run) {
  std::string json = "[";
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (i > 0) json += ',';
    const std::optional<std::string>& reply = run.replies[i];
    // A discovery's records, when it gave any answer but ERROR: [] when no node answered.
    const bool records = is_discovery(orders[i]) && reply && *reply != "ERROR";
    json += "{\"order\":" + json_string(hide_keys(orders[i])) + ",\"reply\":" +
            (records ? node_records_json(node_records(*reply)) : json_answer(reply)) + '}';
  }
  return json + "]\n";
}
