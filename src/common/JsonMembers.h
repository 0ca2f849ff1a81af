#pragma once
// One member of a JSON object read as text, the way East Money's answers
// need it: absent or null is "", never an exception.
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrova {

// The member when it is a string, else "".
inline std::string StringMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The member when it is a string, a number as JSON writes it, else "": the
// same field comes as 1.23 in one answer and "1.23" in another.
inline std::string TextMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) {
    return {};
  }
  return it->is_string() ? it->get<std::string>() : it->is_number() ? it->dump() : std::string();
}

// The member when it is a finite number; absent, null and East Money's "-"
// for no value are none.
inline std::optional<double> NumberMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    return std::nullopt;
  }
  const double value = it->get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace kestrova
