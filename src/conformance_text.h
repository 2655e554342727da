// Appends bytes, characters and letters to an input being made.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "conformance_plan.h"
#include "well_formed_utf8.h"

namespace conformance {

// Appends bytes to an input being made.
class Text {
public:
    explicit Text(unsigned char *start) : start_(start), end_(start) {}
    Text &ascii(std::size_t count)
    {
        std::memset(end_, 'A', count);
        end_ += count;
        return *this;
    }
    // Letters A..Z and digits 0..9 in turn: a unit put where another belongs shows.
    Text &letters(std::size_t count)
    {
        constexpr std::string_view TURNS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (std::size_t n = 0; n < count; ++n) {
            *end_++ = static_cast<unsigned char>(TURNS[n % TURNS.size()]);
        }
        return *this;
    }
    Text &bytes(std::string_view more)
    {
        std::memcpy(end_, more.data(), more.size());
        end_ += more.size();
        return *this;
    }
    Text &byte(std::size_t value)
    {
        *end_++ = static_cast<unsigned char>(value);
        return *this;
    }
    Text &character(char32_t code_point)
    {
        end_ += utf8::encode(code_point, end_);
        return *this;
    }
    Input input() const { return {start_, static_cast<std::size_t>(end_ - start_)}; }

private:
    unsigned char *start_;
    unsigned char *end_;
};

} // namespace conformance
