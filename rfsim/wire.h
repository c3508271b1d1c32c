#pragma once
// One direction of a serial line: the bytes queued on it cross one after another, each taking
// its byte time, and a message waits for the line to be free.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace rfsim {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

class Wire {
public:
  /// A byte that has crossed: when its first bit started and its last ended, and the bit rate
  /// of the side that sent it.
  struct Byte {
    char value;
    Time start;
    Time end;
    int rate;
  };

  /// Queues `bytes` to start no earlier than `ready`, each taking `byte_time` (zero: all at
  /// once). Messages cross in the order of their ready times; one that has begun is never
  /// overtaken.
  void queue(Time ready, std::string bytes, std::chrono::nanoseconds byte_time, int rate = 0);
  /// When the next byte has crossed; nullopt when nothing is queued.
  std::optional<Time> next_end() const;
  /// When the next byte starts to cross; nullopt when nothing is queued.
  std::optional<Time> next_start() const;
  /// Takes the next byte off the line. Only when something is queued.
  Byte pop();
  /// Every byte that has crossed by `now`, in order.
  std::string take(Time now);
  /// Bytes still queued.
  std::size_t size() const { return size_; }
  /// Bytes that will still be queued at `now`: those not taken yet less those that will have
  /// crossed by then, whoever takes them.
  std::size_t size_at(Time now) const;
  bool empty() const { return size_ == 0; }

private:
  struct Message {
    Time ready;
    std::string bytes;
    std::chrono::nanoseconds byte_time;
    int rate;
    std::size_t sent = 0;
  };

  Time begin_of_head() const;

  std::deque<Message> messages_;
  std::optional<Time> free_; // when the last byte that crossed ended
  std::size_t size_ = 0;
};

} // namespace rfsim
