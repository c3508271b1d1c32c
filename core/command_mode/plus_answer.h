#pragma once
// The module's "OK" to "+++", told apart from bytes that only look like it. The module answers
// once its guard time of silence after "+++" has passed, never sooner: an "OK" line that ends
// before then is radio data, or a late answer of a run before, and no entry into command mode;
// one that ends well after it is radio data too. Where the user did not name the guard time,
// an "OK" at another time is the module's when it is the first line after "+++" and, if it
// came sooner, no other line follows it before the guard time the run believed: outside
// command mode radio data goes on coming, inside it the module sends nothing unasked.

#include <string>

#include "run/clock.h"

/// When an "OK" counts, in ms after "+++" goes out.
struct PlusWindow {
  /// The module's guard time, the soonest a line with no time of its own (a bare
  /// pseudo-terminal) brings its "OK": one that comes from then on counts once no other line
  /// follows it before from_ms.
  long guard_ms = 1000;
  long from_ms = 1007;   ///< the guard time and the line's time both ways: never sooner...
  long until_ms = 1250;  ///< ...and never later than that, the line's time and a tolerance
  bool first_ok = false; ///< an "OK" at another time counts when it is the first line
  /// Until this long after "+++" (when the run's first line goes out), a line after the "OK"
  /// belies it: in command mode the module sends nothing unasked. 0: the line goes out at once.
  long quiet_until_ms = 0;
};

struct PlusAnswer {
  Time sent = Time::max(); ///< when the last "+++" went out (from before its write)
  PlusWindow window;
  bool heard = false;           ///< an "OK" that counts has come since the last "+++"
  long heard_after_ms = -1;     ///< ...this many ms after it
  long first_ok_after_ms = -1;  ///< an "OK" sooner than the window, not yet belied
  bool lines_before = false;    ///< a line came since the last "+++"
  /// Since the run's first "+++": an "OK" that came too soon, or too late, to count; -1: none.
  long too_soon_ms = -1;
  long too_late_ms = -1;
  /// The last characters of the line being received, and how many bytes it has.
  std::string tail;
  std::size_t line_length = 0;
};

/// Right before "+++" is written at `now`: from then on an "OK" counts as `window` says.
void expect_plus_answer(PlusAnswer& answer, Time now, const PlusWindow& window);
/// One byte of the module's text, a line end as '\n', that came at `now`.
void take_plus_answer_byte(PlusAnswer& answer, char byte, Time now);
/// Whether an "OK" that counts has come since the last "+++", at `now`.
bool plus_answered(const PlusAnswer& answer, Time now);
/// How long after "+++" the "OK" that counts came; -1 while none has, at `now`.
long plus_answer_ms(const PlusAnswer& answer, Time now);
/// While a first "OK" that came sooner waits to be confirmed: when it will be; Time::max()
/// otherwise.
Time plus_answer_confirmed_at(const PlusAnswer& answer);
