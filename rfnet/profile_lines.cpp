/*
 * Builds the reads for one module and judges their answers; HV comes first and the settings follow
 * in profile order, which restore.cpp counts on to match answers to settings.
 */
#include "rfnet/profile_lines.h"

#include <algorithm>

void append_profile_reads(std::vector<ToolLine>& lines, const Member& member,
                          const Profile& profile) {
  const std::size_t from = lines.size();
  lines.push_back(read_line(member.target, "hv"));
  for (const ProfileSetting& setting : profile.settings)
    lines.push_back(read_line(member.target, setting.name));
  head_lines(lines, from, member);
}

bool answers_whole(const std::vector<Answer>& answers) {
  return std::all_of(answers.begin(), answers.end(), [](const Answer& answer) {
    return answered_ok(answer) || refused_by_module(answer);
  });
}
