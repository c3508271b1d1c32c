#pragma once

#include "session.h"

/// Speed mode auto: tries each speed in turn with "+++" until the module answers "OK", and
/// leaves the line at that speed, in command mode. False when the line was lost or no module
/// answered at any speed (noted: no "atcn" follows).
bool find_module_speed(const Session& session);
