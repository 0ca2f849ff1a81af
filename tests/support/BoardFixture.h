#pragma once
// A risk-warning board of any size in the live answer's shape, for fakes of
// the quote host: the recorded board's first row, repeated under other codes
// and names, in code order (the order the service asks for).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace kestrova::test {

// Half Shanghai (6xxxxx), half Shenzhen (0xxxxx) codes.
inline nlohmann::json StBoardOf(const nlohmann::json& recorded, int count) {
  nlohmann::json board = recorded;
  const nlohmann::json sample = recorded["data"]["diff"][0];
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", (i % 2 == 0 ? 600000 : 0) + i + 1);
    nlohmann::json row = sample;
    row["f12"] = code;
    row["f14"] = "ST样本" + std::to_string(i + 1);
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(),
            [](const nlohmann::json& a, const nlohmann::json& b) { return a["f12"] < b["f12"]; });
  board["data"]["diff"] = std::move(rows);
  board["data"]["total"] = count;
  return board;
}

}  // namespace kestrova::test
