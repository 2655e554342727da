// Names each case of a parameterised test by its `name` member.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

struct NameOfCase {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

// A named case's name says what it asks, so that adding a case renames no
// other: its group, what comes before its own input (`start`), the units of
// that input it is given, in hex, the length -1, the units past what is read
// and a buffer too small; every letter gtest takes no part of a name as _.
template <class Unit>
std::string name_of_case(std::string_view group, std::string_view start,
                         std::basic_string_view<Unit> units, std::size_t read, int length,
                         int capacity)
{
    std::ostringstream name;
    auto hex = [&name](std::basic_string_view<Unit> of) {
        for (const Unit unit : of) {
            name << '_' << std::hex << std::uppercase << std::setw(2 * sizeof(Unit))
                 << std::setfill('0') << static_cast<unsigned>(std::make_unsigned_t<Unit>(unit))
                 << std::dec;
        }
    };
    name << group << start;
    hex(units.substr(0, std::min(read, units.size())));
    if (length == -1) {
        name << "_length_minus_1";
    }
    if (read < units.size()) {
        name << "_not_read";
        hex(units.substr(read));
    }
    if (capacity != 0) {
        name << "_into_" << capacity;
    }
    std::string text = name.str();
    for (char &letter : text) {
        letter = std::isalnum(static_cast<unsigned char>(letter)) != 0 ? letter : '_';
    }
    return text;
}
