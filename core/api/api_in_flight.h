#pragma once
// API mode with many modules: the requests to different modules in flight at once, so that a
// network of twenty takes about one module's time, not twenty times that.

#include <span>

#include "catalog/request.h"

struct Run;
struct ToolLine;

/// Sends the requests of `lines`: one in flight per target at any time, in the order of the
/// lines; each answer goes to `answers` (one per line). A module that does not answer within
/// the timeout, or that the transmission cannot reach, holds up no other. Each line shows on
/// the transcript when its request goes and its answer when it comes, under its node's heading
/// (again where another node's lines came between).
void exchange_in_flight(Run& run, std::span<const ToolLine> lines, std::span<Answer> answers);
