#pragma once
// The reads that hold a module against a profile: its HV, then each of the profile's settings.

#include <vector>

#include "catalog/tool_line.h"
#include "rfconfig/profile_read.h"
#include "rfnet/net_run.h"

/// Appends to `lines` a read of HV and of each setting of `profile` from `member`, headed by its
/// name.
void append_profile_reads(std::vector<ToolLine>& lines, const Member& member,
                          const Profile& profile);
/// Whether each read was answered: a value, or a parameter the module does not know.
bool answers_whole(const std::vector<Answer>& answers);
