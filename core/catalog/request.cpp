#include "request.h"

Request make_request(std::string letters, std::string parameter, bool apply) {
  Request request;
  request.letters = std::move(letters);
  request.parameter = std::move(parameter);
  request.apply = apply;
  return request;
}

bool refused_by_module(const Answer& answer) {
  return answer.status == AnswerStatus::error || answer.status == AnswerStatus::invalid_command ||
         answer.status == AnswerStatus::invalid_parameter;
}

std::string answer_text(const Answer& answer) {
  if (refused_by_module(answer)) return "ERROR";
  if (answer.status != AnswerStatus::ok) return "";
  return answer.value.empty() ? "OK" : answer.value;
}
