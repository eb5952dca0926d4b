#include "sys/registry/Value.h"

#include <utility>

namespace vt::sys::registry {

namespace {

void appendUnits(std::vector<uint8_t>& out, const std::u16string& text) {
    for (char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void appendLittleEndian(std::vector<uint8_t>& out, uint64_t number, int count) {
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>(number >> (8 * i)));
}

} // namespace

Value Value::sz(std::u16string text) {
    Value v;
    v.type = ValueType::Sz;
    v.text = std::move(text);
    return v;
}

Value Value::expandSz(std::u16string text) {
    Value v;
    v.type = ValueType::ExpandSz;
    v.text = std::move(text);
    return v;
}

Value Value::multiSz(std::vector<std::u16string> strings) {
    Value v;
    v.type = ValueType::MultiSz;
    v.strings = std::move(strings);
    return v;
}

Value Value::dword(uint32_t number) {
    Value v;
    v.type = ValueType::Dword;
    v.number = number;
    return v;
}

Value Value::qword(uint64_t number) {
    Value v;
    v.type = ValueType::Qword;
    v.number = number;
    return v;
}

Value Value::binary(std::vector<uint8_t> bytes) {
    Value v;
    v.type = ValueType::Binary;
    v.bytes = std::move(bytes);
    return v;
}

std::vector<uint8_t> Value::data() const {
    std::vector<uint8_t> out;
    switch (type) {
    case ValueType::Sz:
    case ValueType::ExpandSz:
        appendUnits(out, text);
        break;
    case ValueType::MultiSz:
        for (const auto& s : strings)
            appendUnits(out, s);
        out.push_back(0);
        out.push_back(0);
        break;
    case ValueType::Dword:
        appendLittleEndian(out, number, 4);
        break;
    case ValueType::Qword:
        appendLittleEndian(out, number, 8);
        break;
    case ValueType::Binary:
        out = bytes;
        break;
    case ValueType::None:
        break;
    }
    return out;
}

bool Value::operator==(const Value& other) const {
    if (type != other.type)
        return false;
    switch (type) {
    case ValueType::Sz:
    case ValueType::ExpandSz:
        return text == other.text;
    case ValueType::MultiSz:
        return strings == other.strings;
    case ValueType::Dword:
    case ValueType::Qword:
        return number == other.number;
    case ValueType::Binary:
        return bytes == other.bytes;
    case ValueType::None:
        return true;
    }
    return false;
}

} // namespace vt::sys::registry
