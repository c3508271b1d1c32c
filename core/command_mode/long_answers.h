#pragma once
// Answers of several lines under --wait: a node discovery's records up to its closing line,
// and an answer that goes on past its first line. Each is taken whole before the next line
// is written, so that its rest is never taken for the next line's answer.

#include <cstddef>

#include "catalog/request.h"

struct Run;

/// The answer to the node discovery of `line_size` bytes just written: its lines until the
/// closing empty line, or until NT (discovery_time.h) and the answer timeout have passed and
/// the module has been silent for the timeout.
/// `answer` gets the nodes and, as its value, each node's MY, SH, SL, DB and NI lines, each
/// with its '\n', and an empty line after them ("" when no node answered); or ERROR. False
/// when not one line came.
bool await_discovery(Run& run, std::size_t line_size, Answer& answer);

/// Whether an answer's first line may be all of it.
enum class RestOfAnswer {
  if_begun, ///< "OK", "ERROR", a value of one line: a rest only if more has come already
  may_come, ///< a value that may go on: more within continuation_gap_ms() is its rest too
};
/// After the first line of an answer: when more of it has come already, or with
/// RestOfAnswer::may_come when more comes within continuation_gap_ms(), waits until the module
/// has been quiet that long (at most the answer timeout). What came meanwhile is the answer's
/// rest, and no answer to the next line.
void await_rest_of_answer(Run& run, RestOfAnswer rest);

/// The longest pause inside an answer that goes on: three byte times, and room for a loaded
/// machine to schedule the module.
long continuation_gap_ms(const Run& run);
