#pragma once
// Two nodes of one MY: after a replacement took the old module's profile while the old one is
// still on the air, say. A frame to that address reaches either, and a remote request by MY
// goes to whichever answers.

#include <string>
#include <vector>

#include "catalog/request.h"

/// A warning line for each MY that two or more of `nodes` share, naming them in the order
/// given; empty when none do. FFFE and FFFF are no 16-bit address: any number of nodes have
/// them.
std::string shared_my_warnings(const std::vector<NdRecord>& nodes);
