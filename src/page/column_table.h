// SPDX-License-Identifier: MIT
//
// Tables whose columns are shown or left out one by one.
//
// A report lists every column of its table in table order, each with the
// caption whose length is the column's width. ShownColumns keeps the
// columns that are shown, gives the frame of their captions and builds each
// data row from a cell routine: "║", each shown column's cell followed by
// "│", the last "│" turned into "║". How a cell fills its column is the
// report's business; a wider cell widens its row.
//
// Column is any type with a `caption` (std::string_view) member. The
// ShownColumns refers to the report's column list, which must outlive it
// (reports keep theirs as constants).

#ifndef KAVMIR_PAGE_COLUMN_TABLE_H_
#define KAVMIR_PAGE_COLUMN_TABLE_H_

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "base/short_text.h"
#include "page/page.h"

namespace kavmir {

// The most columns a table of the library has room for.
inline constexpr std::size_t kMaxTableColumns = 16;

template <typename Column>
class ShownColumns {
 public:
  // Keeps, in order, every column of `all` for which `shown(column)` is
  // true; columns past kMaxTableColumns are left out.
  template <typename IsShown>
  ShownColumns(std::span<const Column> all, IsShown shown) {
    for (const Column& column : all) {
      if (count_ < kMaxTableColumns && shown(column)) {
        columns_[count_++] = &column;
      }
    }
  }

  std::span<const Column* const> columns() const {
    return {columns_.data(), count_};
  }

  // The four frame lines of the shown columns' captions.
  TableFrame Frame() const {
    std::array<std::string_view, kMaxTableColumns> captions{};
    for (std::size_t i = 0; i < count_; ++i) captions[i] = columns_[i]->caption;
    return BuildTableFrame(
        std::span<const std::string_view>(captions.data(), count_));
  }

  // One data row, built in one text: for each shown column
  // `append_cell(column, &row)` appends the cell, then "│" follows; the
  // last "│" becomes "║". Like every built text the row holds at most 255
  // characters.
  template <typename AppendCell>
  ShortText Row(AppendCell append_cell) const {
    RowBuilder row;
    for (std::size_t i = 0; i < count_; ++i) {
      append_cell(*columns_[i], &row.cell());
      row.EndCell();
    }
    return row.Finish();
  }

 private:
  std::array<const Column*, kMaxTableColumns> columns_{};
  std::size_t count_ = 0;
};

}  // namespace kavmir

#endif  // KAVMIR_PAGE_COLUMN_TABLE_H_
