// Well-formed UTF-8 as the Unicode Standard defines it (chapter 3, D92 and
// Table 3-7), kept as the table it is, and a recogniser driven by that table:
// what Unicode requires of any byte sequence the survey asks about. The layer
// never uses it; the layer asks the platform.
#pragma once

#include <cstddef>
#include <span>

namespace utf8 {

struct ByteRange {
    unsigned char first;
    unsigned char last;

    constexpr bool holds(unsigned char byte) const { return byte >= first && byte <= last; }
};

// One row of Table 3-7: a range of code points and the bytes of their sequences.
struct Row {
    char32_t first_code_point;
    char32_t last_code_point;
    std::size_t length;
    ByteRange bytes[4];
};

// Table 3-7, Well-Formed UTF-8 Byte Sequences. Any sequence that no row
// describes is ill-formed.
// clang-format off
inline constexpr Row TABLE_3_7[] = {
    //  code points            length   first         second        third         fourth
    {0x0000,   0x007F,   1, {{0x00, 0x7F}}},
    {0x0080,   0x07FF,   2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {0x0800,   0x0FFF,   3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {0x1000,   0xCFFF,   3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0xD000,   0xD7FF,   3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {0xE000,   0xFFFF,   3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0x10000,  0x3FFFF,  4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0x40000,  0xFFFFF,  4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0x100000, 0x10FFFF, 4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};
// clang-format on

inline constexpr std::size_t NO_ROW = ~std::size_t{0};

// The recogniser's state is the row of the sequence begun and how many of its
// bytes have been read: (any row, 0) is "a lead byte expected"; (C2..DF, 1),
// (E1..EC or EE..EF, 1 or 2) and (F1..F3, 1 to 3) are "one, two or three
// continuation bytes left"; the rows of E0, ED, F0 and F4 at 1 are the
// restricted second bytes, and after them the same as any row of their length.
class Recogniser {
public:
    enum class Step { pending, character, ill_formed };

    constexpr explicit Recogniser(std::span<const Row> table = TABLE_3_7) : table_(table) {}

    // Reads one byte. On ill_formed the state is as it was before the byte.
    constexpr Step read(unsigned char byte)
    {
        if (read_ == 0) {
            row_ = NO_ROW;
            for (std::size_t n = 0; n < table_.size() && row_ == NO_ROW; ++n) {
                if (table_[n].bytes[0].holds(byte)) {
                    row_ = n;
                }
            }
            if (row_ == NO_ROW) {
                return Step::ill_formed;
            }
            const std::size_t length = table_[row_].length;
            // Table 3-6: the lead byte keeps 7, 5, 4 or 3 bits of the value.
            code_point_ = byte & (length == 1 ? 0x7FU : 0x7FU >> length);
        } else {
            if (!table_[row_].bytes[read_].holds(byte)) {
                return Step::ill_formed;
            }
            code_point_ = code_point_ << 6U | (byte & 0x3FU);
        }
        if (++read_ < table_[row_].length) {
            return Step::pending;
        }
        read_ = 0;
        return Step::character;
    }

    // The code point that the last character step completed.
    constexpr char32_t code_point() const { return code_point_; }
    // True between sequences: at the end of the input, nothing is cut short.
    constexpr bool between_sequences() const { return read_ == 0; }
    // The row of the sequence begun, and how many of its bytes were read.
    constexpr std::size_t row() const { return row_; }
    constexpr std::size_t bytes_read() const { return read_; }

private:
    std::span<const Row> table_;
    std::size_t row_ = NO_ROW;
    std::size_t read_ = 0;
    char32_t code_point_ = 0;
};

inline constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
inline constexpr char32_t FIRST_SURROGATE = 0xD800;
inline constexpr char32_t FIRST_LOW_SURROGATE = 0xDC00;

// D91: one unit below U+10000, a surrogate pair above. Returns the units written.
constexpr std::size_t to_utf16(char32_t code_point, char16_t *units)
{
    if (code_point < FIRST_SUPPLEMENTARY) {
        units[0] = static_cast<char16_t>(code_point);
        return 1;
    }
    const char32_t offset = code_point - FIRST_SUPPLEMENTARY;
    units[0] = static_cast<char16_t>(FIRST_SURROGATE + (offset >> 10U));
    units[1] = static_cast<char16_t>(FIRST_LOW_SURROGATE + (offset & 0x3FFU));
    return 2;
}

// What Unicode makes of a byte sequence: well-formed, with its UTF-16 units;
// or ill-formed, from where.
struct Reading {
    bool well_formed = true;
    std::size_t units = 0;         // when well-formed; or those of the well-formed text before
    std::size_t ill_formed_at = 0; // the first byte no well-formed sequence has there; the
                                   // size when the end cuts a sequence short
    std::size_t sequence_at = 0;   // where the sequence that fails began
    std::size_t row = NO_ROW;      // its row, and the bytes of it that were read
    std::size_t bytes_read = 0;
};

// Reads size bytes, writing their units to units where given (size units are
// always room enough).
constexpr Reading read(const unsigned char *bytes, std::size_t size, char16_t *units = nullptr,
                       std::span<const Row> table = TABLE_3_7)
{
    Recogniser recogniser(table);
    Reading reading;
    // A run of the first row's one-byte sequences, each its own code point and
    // unit, is read in one go: most texts are mostly such runs.
    const bool first_row_one_byte = !table.empty() && table[0].length == 1;
    for (std::size_t at = 0; at < size; ++at) {
        if (recogniser.between_sequences()) {
            const std::size_t run_start = at;
            while (first_row_one_byte && at < size && table[0].bytes[0].holds(bytes[at])) {
                if (units != nullptr) {
                    units[reading.units + at - run_start] = bytes[at];
                }
                ++at;
            }
            reading.units += at - run_start;
            if (at == size) {
                break;
            }
            reading.sequence_at = at;
        }
        const Recogniser::Step step = recogniser.read(bytes[at]);
        if (step == Recogniser::Step::ill_formed) {
            reading.well_formed = false;
            reading.ill_formed_at = at;
            reading.row = recogniser.between_sequences() ? NO_ROW : recogniser.row();
            reading.bytes_read = recogniser.bytes_read();
            return reading;
        }
        if (step == Recogniser::Step::character) {
            char16_t pair[2];
            const std::size_t width = to_utf16(recogniser.code_point(), pair);
            for (std::size_t n = 0; n < width && units != nullptr; ++n) {
                units[reading.units + n] = pair[n];
            }
            reading.units += width;
        }
    }
    if (!recogniser.between_sequences()) {
        reading.well_formed = false;
        reading.ill_formed_at = size;
        reading.row = recogniser.row();
        reading.bytes_read = recogniser.bytes_read();
    }
    return reading;
}

// The row of Table 3-7 that holds a scalar value; NO_ROW for a surrogate or a
// value past U+10FFFF.
constexpr std::size_t row_of(char32_t code_point)
{
    for (std::size_t n = 0; n < std::size(TABLE_3_7); ++n) {
        if (code_point >= TABLE_3_7[n].first_code_point &&
            code_point <= TABLE_3_7[n].last_code_point) {
            return n;
        }
    }
    return NO_ROW;
}

// A scalar value's bytes, by Table 3-6's distribution of its bits; the count written.
constexpr std::size_t encode(char32_t code_point, unsigned char *bytes)
{
    constexpr unsigned char LEAD_MARK[] = {0x00, 0xC0, 0xE0, 0xF0};
    const std::size_t length = TABLE_3_7[row_of(code_point)].length;
    for (std::size_t n = length - 1; n > 0; --n, code_point >>= 6U) {
        bytes[n] = static_cast<unsigned char>(0x80U | (code_point & 0x3FU));
    }
    bytes[0] = static_cast<unsigned char>(LEAD_MARK[length - 1] | code_point);
    return length;
}

} // namespace utf8
