#pragma once

/// The writer thread: enters command mode, sends the nine queries with their labels, leaves.
int rfquery();
