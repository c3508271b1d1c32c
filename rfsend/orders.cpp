#include "rfsend/orders.h"

#include <cstring>

#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "output/json.h"

std::vector<ToolLine> order_lines(const std::vector<char*>& orders, const Target& target) {
  std::vector<ToolLine> lines;
  for (const char* text : orders) {
    // Read once, as the module reads it; command mode sends the text itself.
    OrderText order = read_order(text);
    Request request = make_request(std::move(order.letters), std::move(order.parameter));
    request.verbatim = text;
    request.fault = order.fault;
    request.target = target;
    if (std::strlen(text) > order_limit) {
      lines.push_back(
          {std::move(request), {}, {}, "Too long order to execute:" + hide_keys(text) + "\n"});
    } else {
      lines.push_back({std::move(request), hide_keys(std::string(text) + "\r\n"), {}, {}});
    }
  }
  return lines;
}

std::string orders_as_json(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers) {
  std::string json = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) json += ',';
    const Request& request = lines[i].request;
    const Answer& answer = answers[i];
    // A discovery's records, when the module took it: [] when no node answered.
    const bool records =
        is_command_for(request.letters, CommandUse::discover) && answered_ok(answer);
    json += "{\"order\":" + json_string(hide_keys(request.verbatim.value_or(""))) +
            ",\"reply\":" + (records ? node_records_json(answer.nodes) : json_answer(answer)) + '}';
  }
  return json + "]\n";
}
