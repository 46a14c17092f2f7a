#pragma once
// Index rows: one per image or report file, a caption (column 0) and 14 texts
// (columns 1 to 14). The main window keeps them in plain tables.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

struct TIndexRow {
  static constexpr int ColumnCount = 15;
  std::string Caption;
  std::array<std::string, ColumnCount - 1> SubItems;

  std::string& Column(int Index) {
    return const_cast<std::string&>(static_cast<const TIndexRow*>(this)->Column(Index));
  }
  const std::string& Column(int Index) const {
    if (Index < 0 || Index >= ColumnCount) throw std::out_of_range("TIndexRow::Column");
    return Index == 0 ? Caption : SubItems[static_cast<size_t>(Index - 1)];
  }
};

using TIndexRowTable = std::vector<TIndexRow>;
