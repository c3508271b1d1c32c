#pragma once
// rfsend's lines: the user's orders, and how their answers are reported.

#include <string>
#include <vector>

#include "catalog/request.h"
#include "catalog/tool_line.h"

/// The longest order that is sent.
inline constexpr std::size_t order_limit = 511;

/// Each order as a request to `target` that command mode sends as given with CR LF, shown as sent
/// but with its keys hidden; an order over order_limit is refused with "Too long order to execute:"
/// and the order. To a remote module, an order that changes how it is reached (ID, CH, MM, EE,
/// KY) and every order after it go queued, and one AC applies them after the last order: the
/// user's own atac, moved there, or one the tool adds; its echo says why.
std::vector<ToolLine> order_lines(const std::vector<std::string>& orders, const Target& target);

/// With --json: one object per order, the order as shown and the module's reply (null: an
/// ERROR, no answer, or not sent). A node discovery's reply is the array of its records.
std::string orders_as_json(const std::vector<ToolLine>& lines, const std::vector<Answer>& answers);
