#include "rfsim/adapter.h"

namespace rfsim {

std::string Adapter::deliver(Wire& line, Time now) {
  if (latency_.count() == 0) return line.take(now);
  std::string handed;
  for (;;) {
    const std::optional<Time> next = line.next_end();
    const std::optional<Time> due = next_release();
    // The timer before a byte that crosses at the same moment: that byte waits anew.
    if (due && *due <= now && (!next || *due <= *next)) {
      handed += waiting_;
      waiting_.clear();
      continue;
    }
    if (!next || *next > now) return handed;
    const Wire::Byte byte = line.pop();
    if (waiting_.empty()) first_ = byte.end;
    waiting_ += byte.value;
    if (waiting_.size() == packet_bytes) {
      handed += waiting_;
      waiting_.clear();
    }
  }
}

std::optional<Time> Adapter::next_release() const {
  if (waiting_.empty()) return std::nullopt;
  return first_ + latency_;
}

} // namespace rfsim
