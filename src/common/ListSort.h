#pragma once
// The one ordering rule behind every list's column sort. Kinds: number (values
// within 1e-7 are equal), text (GBK byte order, which puts common Chinese
// characters in pinyin order as the Windows lists do; optionally ignoring ASCII
// case), date-time, logical ("假" last). Equal keys keep their current order,
// and descending is the exact reverse of ascending.
#include <chrono>
#include <string>
#include <vector>

namespace kestrova {

enum class SortKind { Number = 0, Text = 1, DateTime = 2, Logical = 3 };

// Positions of `keys` in their sorted order.
std::vector<std::size_t> SortOrder(const std::vector<std::string>& keys, SortKind kind, bool ascending,
                                   bool ignoreCase = false);

// Reorders `items` so that items[i] becomes the old items[order[i]].
template <typename T>
void ApplyOrder(std::vector<T>& items, const std::vector<std::size_t>& order) {
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (std::size_t from : order) {
    sorted.push_back(std::move(items[from]));
  }
  items = std::move(sorted);
}

// Sorts rows of cells by one column; returns the milliseconds taken.
template <typename Row, typename CellOf>
long long SortListByColumn(std::vector<Row>& rows, CellOf cellOf, SortKind kind, bool ascending = true,
                           bool ignoreCase = false) {
  auto started = std::chrono::steady_clock::now();
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  for (const Row& row : rows) {
    keys.push_back(cellOf(row));
  }
  ApplyOrder(rows, SortOrder(keys, kind, ascending, ignoreCase));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace kestrova
