// Appends bytes, characters and letters to an input being made.
#pragma once

#include <algorithm>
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

// Appends what a call is given (bytes, or UTF-16 units) to an input being made.
template <class Direction> class TextOf {
public:
    using Given = typename Direction::Given;

    explicit TextOf(unsigned char *start) : start_(reinterpret_cast<Given *>(start)), end_(start_)
    {
    }
    // As many letters A.
    TextOf &letter_a(std::size_t count)
    {
        std::fill_n(end_, count, Given{'A'});
        end_ += count;
        return *this;
    }
    // Letters A..Z and digits 0..9 in turn: a unit put where another belongs shows.
    TextOf &letters(std::size_t count)
    {
        constexpr std::string_view TURNS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (std::size_t n = 0; n < count; ++n) {
            *end_++ = static_cast<Given>(TURNS[n % TURNS.size()]);
        }
        return *this;
    }
    // Bytes, where a call is given bytes; units, where it is given units.
    TextOf &bytes(std::string_view more)
    {
        std::memcpy(end_, more.data(), more.size());
        end_ += more.size();
        return *this;
    }
    // memcpy, not std::copy: what is appended never overlaps the text, and
    // memmove is no import of Windows XP's msvcrt that the .exe may take.
    TextOf &units(std::u16string_view more) { return given(more.data(), more.size()); }
    TextOf &given(const Given *more, std::size_t count)
    {
        std::memcpy(end_, more, count * sizeof(Given));
        end_ += count;
        return *this;
    }
    TextOf &byte(std::size_t value)
    {
        *end_++ = static_cast<Given>(value);
        return *this;
    }
    TextOf &unit(std::size_t value) { return byte(value); }
    TextOf &character(char32_t code_point)
    {
        end_ += Direction::encode(code_point, end_);
        return *this;
    }
    InputOf<Direction> input() const { return {start_, static_cast<std::size_t>(end_ - start_)}; }
    // The input, given as `form` says: ended by a zero where it reads to one
    // (the platform reads up to the first zero, which the text may hold), and
    // the byte past it where the form puts one.
    InputOf<Direction> input(const LengthForm &form)
    {
        if (form.to_terminator) {
            byte(0);
        }
        InputOf<Direction> given = input();
        if (form.zero) {
            given.size = 0;
        }
        if (form.to_terminator) {
            given.size = static_cast<std::size_t>(std::find(start_, end_, Given{0}) - start_) + 1;
            given.to_terminator = true;
            given.negative_length = form.negative_length;
        }
        if (form.byte_after >= 0) {
            *end_ = static_cast<Given>(form.byte_after);
        }
        return given;
    }

private:
    Given *start_;
    Given *end_;
};
using Text = TextOf<Decoding>;

} // namespace conformance
