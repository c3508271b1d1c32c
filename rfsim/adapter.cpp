#include "rfsim/adapter.h"

namespace rfsim {

std::string Adapter::deliver(Wire& line, Time now) {
  if (latency_.count() == 0) return line.take(now);
  std::string handed;
  for (;;) {
    const std::optional<Time> next = line.next_end();
    if (release_ && *release_ <= now) {
      // A byte that began to cross before the timer ran out has waited its time too: the
      // packet goes once it is whole, and it waits for no timer of its own.
      if (next && *line.next_start() < *release_ && *next > *release_) {
        release_ = *next;
        continue;
      }
      // A byte that only begins as the timer runs out waits for the next one.
      if (!next || *release_ < *next) {
        handed += waiting_;
        waiting_.clear();
        release_.reset();
        continue;
      }
    }
    if (!next || *next > now) return handed;
    const Wire::Byte byte = line.pop();
    if (waiting_.empty()) release_ = byte.end + latency_;
    waiting_ += byte.value;
    if (waiting_.size() == packet_bytes) {
      handed += waiting_;
      waiting_.clear();
      release_.reset();
    }
  }
}

} // namespace rfsim
