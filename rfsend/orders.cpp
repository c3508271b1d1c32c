#include "rfsend/orders.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/hide_keys.h"
#include "catalog/order.h"
#include "catalog/reach.h"
#include "output/json.h"

namespace {

bool is_apply(const Request& request) {
  return request.fault == OrderFault::none && command_letters(request.letters) == "AC" &&
         request.parameter.empty();
}

// Over the air, an order that changes how the node is reached (a new ID, say) would cut it off
// from the rest of the run: from the first such order on, every order goes queued, and one AC
// (the user's, or the tool's own) applies them all after the last order.
void hold_reach(std::vector<ToolLine>& lines, const Target& target) {
  if (!target.remote) return;
  const auto reach = std::find_if(lines.begin(), lines.end(), [](const ToolLine& line) {
    const Request& request = line.request;
    return line.refusal.empty() && request.fault == OrderFault::none &&
           !request.parameter.empty() && decides_reach(request.letters);
  });
  if (reach == lines.end()) return;
  const std::string why = hide_keys(reach->request.verbatim.value_or("")) +
                          " changes how the node is reached: it is queued and applies after the "
                          "last order\n";
  // The user's AC orders go last, in their order; the first of them applies what waits.
  std::vector<ToolLine> applies;
  std::vector<ToolLine> held(lines.begin(), reach);
  for (auto line = reach; line != lines.end(); ++line) {
    if (is_apply(line->request) && line->refusal.empty()) {
      applies.push_back(std::move(*line));
      continue;
    }
    line->request.apply = false;
    held.push_back(std::move(*line));
  }
  if (applies.empty()) {
    Request own = make_request("ac");
    own.verbatim = "atac";
    own.target = target;
    applies.push_back({std::move(own), "atac\r\n", {}, {}});
  }
  applies.front().echo = why + applies.front().echo;
  for (ToolLine& apply : applies) {
    apply.request.apply = true;
    held.push_back(std::move(apply));
  }
  lines = std::move(held);
}

} // namespace

std::vector<ToolLine> order_lines(const std::vector<std::string>& orders, const Target& target) {
  std::vector<ToolLine> lines;
  for (const std::string& text : orders) {
    // Read once, as the module reads it; command mode sends the text itself.
    OrderText order = read_order(text);
    Request request = make_request(std::move(order.letters), std::move(order.parameter));
    request.verbatim = text;
    request.fault = order.fault;
    request.target = target;
    if (text.size() > order_limit) {
      lines.push_back(
          {std::move(request), {}, {}, "Too long order to execute:" + hide_keys(text) + "\n"});
    } else {
      lines.push_back({std::move(request), hide_keys(text + "\r\n"), {}, {}});
    }
  }
  hold_reach(lines, target);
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
