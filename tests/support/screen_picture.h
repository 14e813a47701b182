// Screens as pictures for tests: the glyphs of every row, and a map of the colours of every cell,
// compared row by row with a golden picture written out in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace testing_support {

// A screen as a picture: rows 1 to 25, each its glyphs as UTF-8 without trailing blanks.
inline std::vector<std::string> pictureOf(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::screenRows; ++row) {
    std::string text;
    for (int column = 1; column <= console::screenColumns; ++column) {
      text += console::glyphUtf8(screen.cell(row, column).character);
    }
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return rows;
}

// Its colours as a map: rows 1 to 25, each cell the letter the legend gives its attribute ("?"
// for one the legend lacks), without the trailing cells of the legend's first letter.
inline std::vector<std::string> attributeMapOf(const console::Screen& screen,
                                               const std::vector<std::pair<std::uint8_t, char>>& legend) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::screenRows; ++row) {
    std::string letters;
    for (int column = 1; column <= console::screenColumns; ++column) {
      char letter = '?';
      for (const auto& [attribute, named] : legend) {
        if (screen.cell(row, column).attribute == attribute) letter = named;
      }
      letters += letter;
    }
    const std::size_t last = letters.find_last_not_of(legend.front().second);
    rows.push_back(last == std::string::npos ? "" : letters.substr(0, last + 1));
  }
  return rows;
}

// Compares a picture or a map with the expected rows (rows past the last given are empty), row by
// row, so that a failure names the row that differs.
inline void expectRows(const std::vector<std::string>& actual, std::vector<std::string> expected, const char* what) {
  expected.resize(actual.size());
  for (std::size_t row = 0; row < actual.size(); ++row) {
    EXPECT_EQ(actual[row], expected[row]) << what << ", row " << row + 1;
  }
}

}  // namespace testing_support
