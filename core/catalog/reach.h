#pragma once
// What decides whether two modules hear each other over the air, and what names a node.

#include <string_view>

/// Whether `letters` (any case) name a parameter that decides reach: two modules hear each other
/// only with the same CH and ID, the same MM and, with EE on, the same KY. A remote node whose
/// value of one changes is gone for the local module once the change applies.
bool decides_reach(std::string_view letters);

/// The NI of a module as it leaves the factory: one blank.
inline constexpr std::string_view factory_node_name = " ";

/// Whether `name` can be a node's NI, and so be looked for: 1 to 20 printable ASCII characters,
/// not starting with a blank (the module passes over blanks before a parameter), or the factory
/// NI of one blank.
bool node_name_fits(std::string_view name);
