// rfnet list --dot rendered by Graphviz's own dot, where it is installed: at 3, 20 and 250
// nodes no text of the drawing (a node's address and NI, an edge's RSSI) lies over another.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output/json_reader.h"
#include "support/emulator.h"
#include "support/network_settings.h"
#include "testkit/run_program.h"

namespace {

// Graphviz's dot on the PATH, or empty.
std::string dot_program() {
  std::string path = test::run_program({"/bin/sh", "-c", "command -v dot"}).out;
  while (!path.empty() && path.back() == '\n')
    path.pop_back();
  return path;
}

// Where a text of the drawing stands, in points.
struct TextBox {
  double left, bottom, right, top;
  std::string text;
};

const JsonValue* member(const JsonValue& object, const std::string& name) {
  for (const JsonMember& each : object.members) {
    if (each.first == name) return &each.second;
  }
  return nullptr;
}

double number(const JsonValue* value) {
  return value != nullptr && value->kind == JsonValue::Kind::number ? std::stod(value->text) : 0;
}

// The texts that dot -Tjson draws for `items` (its nodes or its edges): each "T" operation of
// their label drawings, as high as the font ("F") before it, the descent under the baseline.
void add_texts(const JsonValue* items, std::vector<TextBox>& boxes) {
  if (items == nullptr) return;
  for (const JsonValue& item : items->items) {
    const JsonValue* draw = member(item, "_ldraw_");
    if (draw == nullptr) continue;
    double size = 14;
    for (const JsonValue& op : draw->items) {
      const JsonValue* kind = member(op, "op");
      if (kind == nullptr) continue;
      if (kind->text == "F") size = number(member(op, "size"));
      if (kind->text != "T") continue;
      const JsonValue* at = member(op, "pt");
      const double width = number(member(op, "width"));
      const std::string align = member(op, "align") != nullptr ? member(op, "align")->text : "c";
      const double x = number(&at->items.at(0));
      const double y = number(&at->items.at(1));
      const double left = align == "l" ? x : align == "r" ? x - width : x - width / 2;
      boxes.push_back({left, y - 0.2 * size, left + width, y + 0.75 * size,
                       member(op, "text") != nullptr ? member(op, "text")->text : ""});
    }
  }
}

TEST(RfnetGraph, DotDrawsNoTextOverAnotherAt3And20And250Nodes) {
  const std::string dot = dot_program();
  if (dot.empty()) GTEST_SKIP() << "Graphviz's dot is not installed: the graph is not drawn";
  for (const int count : {3, 20, 250}) {
    rfsim::Settings settings = test::api_network(count);
    settings.radio_delay = std::chrono::milliseconds(5);
    test::Emulator module(settings);
    const test::RunResult list =
        test::run_program({RFNET_PATH, "-q", "--passes", "1", "--dot", "list", module.port(), "7"});
    ASSERT_EQ(list.status, 0) << count << ": " << list.err;
    const std::string graph = testing::TempDir() + "rfnet_graph_" + std::to_string(getpid()) + "_" +
                              std::to_string(count) + ".dot";
    if (FILE* file = std::fopen(graph.c_str(), "w")) {
      std::fputs(list.out.c_str(), file);
      std::fclose(file);
    }
    test::RunOptions slow;
    slow.limit = std::chrono::seconds(120); // 250 nodes take dot some seconds on a slow machine
    const test::RunResult drawn = test::run_program({dot, "-Tjson", graph}, slow);
    std::filesystem::remove(graph);
    ASSERT_EQ(drawn.status, 0) << count << ": " << drawn.err;
    JsonValue root;
    JsonFault fault;
    ASSERT_TRUE(read_json(drawn.out, root, fault)) << fault.message;
    std::vector<TextBox> boxes;
    add_texts(member(root, "objects"), boxes);
    add_texts(member(root, "edges"), boxes);
    // Each node's two lines and its edge's RSSI, and the local module's two lines.
    EXPECT_EQ(boxes.size(), static_cast<std::size_t>(3 * count + 2)) << count;
    std::size_t overlaps = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const TextBox& a = boxes[i];
        const TextBox& b = boxes[j];
        if (a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top) {
          if (++overlaps <= 3) ADD_FAILURE() << count << " nodes: " << a.text << " over " << b.text;
        }
      }
    }
    EXPECT_EQ(overlaps, 0U) << count << " nodes";
  }
}

} // namespace
