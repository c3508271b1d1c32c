#include "orders.h"

#include <cstring>

#include "hide_keys.h"
#include "json.h"
#include "order.h"

std::vector<ToolLine> order_lines(const std::vector<char*>& orders) {
  std::vector<ToolLine> lines;
  for (const char* text : orders) {
    if (std::strlen(text) > order_limit) {
      lines.push_back({{}, {}, {}, "Too long order to execute:" + hide_keys(text) + "\n"});
      continue;
    }
    // Read once, as the module reads it; command mode sends the text itself.
    OrderText order = read_order(text);
    Request request = make_request(std::move(order.letters), std::move(order.parameter));
    request.verbatim = text;
    request.fault = order.fault;
    lines.push_back({std::move(request), hide_keys(std::string(text) + "\r\n"), {}, {}});
  }
  return lines;
}

std::string orders_as_json(const std::vector<char*>& orders, const RunResult& run) {
  std::string json = "[";
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (i > 0) json += ',';
    const Answer& answer = run.answers[i];
    // A discovery's records, when the module took it: [] when no node answered.
    const bool records =
        command_letters(read_order(orders[i]).letters) == "ND" && answered_ok(answer);
    json += "{\"order\":" + json_string(hide_keys(orders[i])) +
            ",\"reply\":" + (records ? node_records_json(answer.nodes) : json_answer(answer)) + '}';
  }
  return json + "]\n";
}
