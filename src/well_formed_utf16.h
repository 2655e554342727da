// Well-formed UTF-16 as the Unicode Standard defines it (chapter 3, D91 and
// Table 3-5, UTF-16 Bit Distribution), kept as a table, and a recogniser driven
// by that table; each character it reads is written in UTF-8 as Table 3-6
// distributes its bits (well_formed_utf8.h). What Unicode requires of any
// sequence of units the survey asks the platform to encode. The layer never
// uses it; the layer asks the platform.
#pragma once

#include <cstddef>
#include <span>

#include "well_formed_utf8.h"

namespace utf16 {

struct UnitRange {
    char16_t first;
    char16_t last;

    constexpr bool holds(char16_t unit) const { return unit >= first && unit <= last; }
};

// One row: a range of scalar values and the units of their sequences.
struct Row {
    char32_t first_code_point;
    char32_t last_code_point;
    std::size_t length;
    UnitRange units[2];
};

// D91 with Table 3-5: a scalar value below U+10000 is its own unit; one above
// is a high surrogate (D800..DBFF, the value's top bits less one) and a low
// one (DC00..DFFF, its low ten bits). Any sequence that no row describes (a
// surrogate alone, or a low one before a high one) is ill-formed.
// clang-format off
inline constexpr Row WELL_FORMED_UTF16[] = {
    //  code points          length   first            second
    {0x0000,   0xD7FF,   1, {{0x0000, 0xD7FF}}},
    {0xE000,   0xFFFF,   1, {{0xE000, 0xFFFF}}},
    {0x10000,  0x10FFFF, 2, {{0xD800, 0xDBFF}, {0xDC00, 0xDFFF}}},
};
// clang-format on

inline constexpr std::size_t NO_ROW = ~std::size_t{0};

// The recogniser's state is the row of the sequence begun and how many of its
// units have been read: (any row, 0) is "a unit that begins a sequence
// expected"; (the pairs' row, 1) is "a low surrogate expected".
class Recogniser {
public:
    enum class Step { pending, character, ill_formed };

    constexpr explicit Recogniser(std::span<const Row> table = WELL_FORMED_UTF16) : table_(table) {}

    // Reads one unit. On ill_formed the state is as it was before the unit.
    constexpr Step read(char16_t unit)
    {
        if (read_ == 0) {
            row_ = NO_ROW;
            for (std::size_t n = 0; n < table_.size() && row_ == NO_ROW; ++n) {
                if (table_[n].units[0].holds(unit)) {
                    row_ = n;
                }
            }
            if (row_ == NO_ROW) {
                return Step::ill_formed;
            }
            code_point_ = unit - table_[row_].units[0].first;
        } else {
            if (!table_[row_].units[read_].holds(unit)) {
                return Step::ill_formed;
            }
            // Table 3-5: each surrogate carries ten bits.
            code_point_ =
                code_point_ << 10U | static_cast<char32_t>(unit - table_[row_].units[read_].first);
        }
        if (++read_ < table_[row_].length) {
            return Step::pending;
        }
        code_point_ += table_[row_].first_code_point;
        read_ = 0;
        return Step::character;
    }

    // The scalar value that the last character step completed.
    constexpr char32_t code_point() const { return code_point_; }
    // True between sequences: at the end of the input, nothing is cut short.
    constexpr bool between_sequences() const { return read_ == 0; }
    constexpr std::size_t row() const { return row_; }

private:
    std::span<const Row> table_;
    std::size_t row_ = NO_ROW;
    std::size_t read_ = 0;
    char32_t code_point_ = 0;
};

// What Unicode makes of a sequence of units: well-formed, with its UTF-8
// bytes; or ill-formed, from where.
// Writes a scalar value's units as Table 3-5 distributes its bits; returns their count.
constexpr std::size_t encode(char32_t code_point, char16_t *units)
{
    if (code_point < WELL_FORMED_UTF16[2].first_code_point) {
        units[0] = static_cast<char16_t>(code_point);
        return 1;
    }
    const char32_t above = code_point - WELL_FORMED_UTF16[2].first_code_point;
    units[0] = static_cast<char16_t>(WELL_FORMED_UTF16[2].units[0].first + (above >> 10U));
    units[1] = static_cast<char16_t>(WELL_FORMED_UTF16[2].units[1].first + (above & 0x3FFU));
    return 2;
}

struct Reading {
    bool well_formed = true;
    std::size_t bytes = 0;         // when well-formed; or those of the well-formed text before
    std::size_t ill_formed_at = 0; // the first unit no well-formed sequence has there; the
                                   // size when the end cuts a pair short
    std::size_t sequence_at = 0;   // where the sequence that fails began
};

// Reads size units, writing their UTF-8 bytes to bytes where given (three
// bytes a unit are always room enough).
constexpr Reading read(const char16_t *units, std::size_t size, unsigned char *bytes = nullptr,
                       std::span<const Row> table = WELL_FORMED_UTF16)
{
    Recogniser recogniser(table);
    Reading reading;
    for (std::size_t at = 0; at < size; ++at) {
        if (recogniser.between_sequences()) {
            reading.sequence_at = at;
        }
        const Recogniser::Step step = recogniser.read(units[at]);
        if (step == Recogniser::Step::ill_formed) {
            reading.well_formed = false;
            reading.ill_formed_at = at;
            return reading;
        }
        if (step == Recogniser::Step::character) {
            unsigned char encoded[4];
            const std::size_t length = utf8::encode(recogniser.code_point(), encoded);
            for (std::size_t n = 0; n < length && bytes != nullptr; ++n) {
                bytes[reading.bytes + n] = encoded[n];
            }
            reading.bytes += length;
        }
    }
    if (!recogniser.between_sequences()) {
        reading.well_formed = false;
        reading.ill_formed_at = size;
    }
    return reading;
}

} // namespace utf16
