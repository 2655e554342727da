// Appends bytes, characters and letters to an input being made.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "conformance_plan.h"
#include "well_formed_utf8.h"

namespace conformance {

// How a call gives an input's length, and what lies past it: the length
// itself, or a negative one (Windows reads any as -1) with a zero after the
// text, or 0, which is refused whatever the text; and a byte past what the
// platform may read (-1: none), one that would change the answer if it were read.
struct LengthForm {
    std::string_view name;
    bool to_terminator;
    int negative_length;
    int byte_after;
    bool zero = false;
};

// Appends bytes to an input being made.
class Text {
public:
    explicit Text(unsigned char *start) : start_(start), end_(start) {}
    // As many letters A.
    Text &letter_a(std::size_t count)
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
    // The input, given as `form` says: ended by a zero where it reads to one
    // (the platform reads up to the first zero, which the text may hold), and
    // the byte past it where the form puts one.
    Input input(const LengthForm &form)
    {
        if (form.to_terminator) {
            byte(0);
        }
        Input given = input();
        if (form.zero) {
            given.size = 0;
        }
        if (form.to_terminator) {
            given.size = std::strlen(reinterpret_cast<const char *>(start_)) + 1;
            given.to_terminator = true;
            given.negative_length = form.negative_length;
        }
        if (form.byte_after >= 0) {
            *end_ = static_cast<unsigned char>(form.byte_after);
        }
        return given;
    }

private:
    unsigned char *start_;
    unsigned char *end_;
};

} // namespace conformance
