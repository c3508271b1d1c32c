#pragma once
// The AT commands the tools know, one row each: what a command is, what its parameter is, how
// wide it is in a frame and how many lines its answer has. Every question a tool, a protocol or
// a transcript asks of a command is a look-up here.

#include <cstddef>
#include <span>
#include <string_view>

/// What a command does.
enum class CommandKind {
  parameter,  ///< a setting: read without a parameter, set with one
  read_only,  ///< identity and counters (SH, SL, HV, VR, DB, EC, EA)
  write_only, ///< set, never shown by a read (the keys KY and NK)
  action,     ///< acts on the module (WR, AC, CN, ND, FR, RE, ...): never a read
};

/// What a command's parameter is.
enum class ValueType {
  hex,  ///< a number in hex digits, big-endian bytes in a frame
  text, ///< printable ASCII as it is (NI, and the NI that ND and DN look for)
  key,  ///< a secret in hex digits: never shown, never stored
};

/// What the answer to a command looks like in command mode.
enum class AnswerShape {
  one_line,     ///< a read of a parameter: its value on one line
  may_continue, ///< more lines may follow the first (an execute, an unknown command)
  discovery,    ///< ND: a record of lines per node, then an empty line
};

/// Where a parameter stands in a whole configuration.
enum class ProfileRole {
  none,     ///< not part of one (actions, keys, counters)
  setting,  ///< saved and restored
  identity, ///< tells which module a configuration came from (SH, SL, HV, VR)
  reach,    ///< a setting that changes how the module is reached (BD, AP, ID, CH): set last
};

/// What the tools themselves send a command for, beyond reading or setting it: each such
/// command is asked for by its use, never by its letters.
enum class CommandUse {
  none,
  discover,           ///< ND: finds the nodes of the network
  discovery_time,     ///< NT: how long a discovery lasts
  apply,              ///< AC: the changes that wait take effect
  write,              ///< WR: the settings outlast a reset
  leave_command_mode, ///< CN
  api_mode,           ///< AP: which protocol the module speaks
  interface_speed,    ///< BD: the line's rate, which rfconfig also takes in bit/s
  hardware_version,   ///< HV: tells which family a profile belongs to
  guard_time,         ///< GT: the silence around "+++"
};

/// The most characters a text parameter holds: NI, the family's only text setting.
inline constexpr std::size_t longest_text = 20;

struct CommandRow {
  const char* letters; ///< upper case
  CommandKind kind;
  ValueType value;
  std::size_t width; ///< bytes in a frame; 0: as few as hold the value
  ProfileRole profile;
  CommandUse use = CommandUse::none;
};

/// Every command of the catalog, settings in the order of the module's manual, the identity
/// in the order a profile reads it.
std::span<const CommandRow> command_rows();
/// The row of `letters` (two characters, any case); null for a command the catalog lacks.
const CommandRow* find_command(std::string_view letters);

/// The letters of the command the tools send for `use` ("ND"), upper case; empty for none.
std::string_view command_for(CommandUse use);
/// Whether `letters` (any case) are the command for `use`.
bool is_command_for(std::string_view letters, CommandUse use);
/// Whether `letters` name a command that acts on the module (WR, AC, ND, ...): never a read.
bool is_action(std::string_view letters);
/// Whether `letters` name a setting that a profile saves and restores.
bool is_profile_setting(std::string_view letters);
/// Whether `letters` name a part of a profile's identity (HV, VR, SH, SL).
bool is_identity(std::string_view letters);
/// Where `letters`, a profile setting, stands among the sets of a load: in the catalog's order,
/// those that change how the module is reached last (BD, AP, ID, CH).
std::size_t set_rank(std::string_view letters);

/// The parameters rfquery reads when it is not told which, in its order.
std::span<const std::string_view> default_reads();
/// The settings that rfconfig's command line gives values for, in its order.
std::span<const std::string_view> command_line_settings();

/// Whether `letters` name a key (KY, NK): its parameter is never shown.
bool is_key_command(std::string_view letters);
/// Whether `letters` take and answer text (NI, and ND's and DN's NI).
bool is_text_command(std::string_view letters);
/// Whether a read of `letters` answers one value: a parameter the catalog knows.
bool is_readable(std::string_view letters);
/// Whether `letters` may be named as a parameter to read: a letter, then a letter or a digit
/// (as in "id" or "d5"), in any case. The catalog then says whether it is one (is_readable).
bool is_parameter_name(std::string_view letters);
/// The answer's shape of `letters` sent with or without a parameter. Kept for the callers that
/// have not moved to answer_shape(const Request&) (request.h).
AnswerShape answer_shape(std::string_view letters, bool has_parameter);
/// The width in bytes of a numeric parameter in a frame; 0 when it is not known.
std::size_t parameter_width(std::string_view letters);
