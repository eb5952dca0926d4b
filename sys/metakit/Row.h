#pragma once
// A free-standing row of named cells, used to add, find and overwrite rows of a view: only
// the properties a row names take part (a find matches them all; an add or overwrite leaves
// every other column at its default, subviews empty). Plain value; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metakit {

class Row {
public:
    struct Cell {
        std::string name;
        char type; // 'I', 'B' or 'S'
        int32_t number = 0;
        std::string text;
    };

    Row& setInt(std::string_view name, int32_t value);
    Row& setBytes(std::string_view name, std::string_view value);
    // Strings end at their first zero byte, as they are stored.
    Row& setString(std::string_view name, std::string_view value);

    const std::vector<Cell>& cells() const { return m_cells; }
    const Cell* cell(std::string_view name) const;

private:
    Cell& slot(std::string_view name, char type);
    std::vector<Cell> m_cells;
};

} // namespace metakit
