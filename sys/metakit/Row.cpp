#include "sys/metakit/Row.h"

namespace metakit {

Row::Cell& Row::slot(std::string_view name, char type)
{
    for (auto& cell : m_cells) {
        if (cell.name == name) {
            cell.type = type;
            return cell;
        }
    }
    m_cells.push_back(Cell{std::string(name), type, 0, {}});
    return m_cells.back();
}

Row& Row::setInt(std::string_view name, int32_t value)
{
    slot(name, 'I').number = value;
    return *this;
}

Row& Row::setBytes(std::string_view name, std::string_view value)
{
    slot(name, 'B').text.assign(value);
    return *this;
}

Row& Row::setString(std::string_view name, std::string_view value)
{
    slot(name, 'S').text.assign(value.substr(0, value.find('\0')));
    return *this;
}

const Row::Cell* Row::cell(std::string_view name) const
{
    for (const auto& cell : m_cells) {
        if (cell.name == name)
            return &cell;
    }
    return nullptr;
}

} // namespace metakit
