#pragma once

// Helpers shared by the picture tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pixmap.h"
#include "test_files.h"

namespace vuro {

inline Pixmap readXpm(const std::string& text) {
    std::istringstream in(text);
    return Pixmap(in);
}

// The message the reader throws for `text`, or "(read)" when it accepts it.
inline std::string readError(const std::string& text) {
    try {
        readXpm(text);
    } catch (const std::string& message) {
        return message;
    }
    return "(read)";
}

// The pixels row by row (top row first), easier to write down than columns.
inline std::vector<std::vector<color>> rowsOf(const Pixmap& picture) {
    std::vector<std::vector<color>> rows(static_cast<std::size_t>(picture.height));
    for (const auto& column : picture.data)
        for (std::size_t y = 0; y < column.size(); ++y) rows[y].push_back(column[y]);
    return rows;
}

constexpr color kRed = 0xFF0000;
constexpr color kBlue = 0x0000FF;

// The "F" test picture, red on blue, 5 columns by 7 rows; rows top first.
inline const std::vector<std::vector<color>> kFShapeRows = {
    {kRed, kRed, kRed, kRed, kBlue},    {kRed, kBlue, kBlue, kBlue, kBlue},
    {kRed, kRed, kRed, kBlue, kBlue},   {kRed, kBlue, kBlue, kBlue, kBlue},
    {kRed, kBlue, kBlue, kBlue, kBlue}, {kRed, kBlue, kBlue, kBlue, kBlue},
    {kRed, kBlue, kBlue, kBlue, kBlue},
};

inline Pixmap pictureFromRows(const std::vector<std::vector<color>>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
    Pixmap picture(height, width, 0);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) picture.data[x][y] = rows[y][x];
    return picture;
}

}  // namespace vuro
