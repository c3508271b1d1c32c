/*
 * Works out when each byte of a serial line crosses, with no clock of its own: callers pass the
 * times in. Messages wait sorted by ready time, and a byte starts at that time or at free_, the
 * end of the last byte popped, whichever is later. pop() alone moves free_ on, take() repeats it
 * up to a given time, and size_at() replays the same arithmetic without changing anything.
 */
#include "rfsim/wire.h"

#include <algorithm>

namespace rfsim {

void Wire::queue(Time ready, std::string bytes, std::chrono::nanoseconds byte_time, int rate) {
  if (bytes.empty()) return;
  size_ += bytes.size();
  // Behind every message that is ready no later, and behind the head once it has begun.
  auto place = messages_.end();
  while (place != messages_.begin()) {
    const auto before = std::prev(place);
    const bool begun = before == messages_.begin() && before->sent > 0;
    // A message ready at 20 passes one ready at 30 but stays behind one ready at 20, so equal
    // times keep their queueing order.
    if (before->ready <= ready || begun) break;
    place = before;
  }
  messages_.insert(place, Message{ready, std::move(bytes), byte_time, rate});
}

Time Wire::begin_of_head() const {
  const Message& head = messages_.front();
  return free_ ? std::max(head.ready, *free_) : head.ready;
}

std::optional<Time> Wire::next_start() const {
  if (messages_.empty()) return std::nullopt;
  const Message& head = messages_.front();
  if (head.sent == 0) return begin_of_head();
  // A begun head has been through pop(), so free_ is set here.
  return *free_;
}

std::optional<Time> Wire::next_end() const {
  if (messages_.empty()) return std::nullopt;
  return *next_start() + messages_.front().byte_time;
}

Wire::Byte Wire::pop() {
  Message& head = messages_.front();
  const Time start = *next_start();
  const Byte byte{head.bytes[head.sent], start, start + head.byte_time, head.rate};
  free_ = byte.end;
  --size_;
  if (++head.sent == head.bytes.size()) messages_.pop_front();
  return byte;
}

std::size_t Wire::size_at(Time now) const {
  std::size_t left = size_;
  std::optional<Time> free = free_;
  for (const Message& message : messages_) {
    // Its next byte starts once the line is free, and not before the message is ready.
    const Time start =
        message.sent > 0 ? *free : (free ? std::max(message.ready, *free) : message.ready);
    const std::size_t remaining = message.bytes.size() - message.sent;
    if (start + message.byte_time > now) return left;
    // Without a byte time the whole message has crossed by now, and the division would be by zero.
    if (message.byte_time.count() > 0) {
      // Whole bytes only: 35 ms after the start, at 10 ms a byte, 3 have crossed.
      const auto crossed = static_cast<std::size_t>((now - start) / message.byte_time);
      if (crossed < remaining) return left - crossed;
    }
    left -= remaining;
    free = start + message.byte_time * static_cast<long long>(remaining);
  }
  return left;
}

std::string Wire::take(Time now) {
  std::string crossed;
  while (!messages_.empty() && *next_end() <= now)
    crossed += pop().value;
  return crossed;
}

} // namespace rfsim
