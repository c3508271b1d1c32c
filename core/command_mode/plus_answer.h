#pragma once
// The module's "OK" to "+++", told apart from bytes that only look like it. The module answers
// once its guard time of silence after "+++" has passed, never sooner: an "OK" line that ends
// before then is radio data, or a late answer of a run before, and no entry into command mode.

#include <string>

#include "run/clock.h"

struct PlusAnswer {
  /// From when an "OK" line counts, on the run's clock; never while no "+++" is out.
  Time counts_from = Time::max();
  /// An "OK" that counts has come since the last "+++".
  bool heard = false;
  /// The last characters of the line being received.
  std::string tail;
};

/// Right before "+++" is written at `now`: an "OK" counts from `guard_time_ms` after it.
void expect_plus_answer(PlusAnswer& answer, Time now, long guard_time_ms);
/// One byte of the module's text, a line end as '\n', that came at `now`.
void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now);
/// Whether an "OK" that counts has come since the last "+++".
bool plus_answered(const PlusAnswer& answer);
