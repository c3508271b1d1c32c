#include "rfquery/queries.h"

#include "catalog/catalog.h"
#include "catalog/order.h"

std::vector<ToolLine> query_lines(const std::vector<std::string>& parameters,
                                  const Target& target) {
  std::vector<std::string> nine;
  for (const std::string_view letters : default_reads())
    nine.push_back(lower_letters(letters));
  std::vector<ToolLine> lines;
  for (const std::string& parameter : parameters.empty() ? nine : parameters) {
    // A read waits with the others: in API mode it then applies nothing another run left queued.
    Request read = make_request(parameter, {}, Effect::at_the_end);
    read.target = target;
    lines.push_back({std::move(read), "at" + parameter + ":", parameter, {}});
  }
  return lines;
}
