#pragma once
// rfnet against twenty nodes: check beside rfquery --remote all --save, and set against its floor.

/// Prints both tables; true when a run failed.
bool print_rfnet_runs(const char* rfquery, const char* rfnet, int runs);
