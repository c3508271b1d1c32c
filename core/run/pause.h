#pragma once
// Waiting: fixed sleeps, and pauses that a stop cuts short.

/// Sleeps `ms` milliseconds, resuming after signals.
void sleep_ms(long ms);
/// Waits `ms` milliseconds, or until the stop is requested. True when the full time passed.
bool pause_ms(long ms);
