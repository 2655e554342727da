// The dimensions of a call of WideCharToMultiByte, each a table of named
// values, as src/conformance_dimensions.h has them for MultiByteToWideChar:
// the same dimensions, in the same order, their values made of UTF-16. Their
// covering array asks every value of each, and every pair of values of any two.
#pragma once

#include <climits>
#include <cstddef>
#include <initializer_list>

#include "conformance_dimensions.h"
#include "well_formed_utf16.h"

namespace conformance {

// A few UTF-16 units: a sequence, a character or a text of them.
struct Units {
    char16_t items[6] = {};
    std::size_t size = 0;

    constexpr Units() = default;
    constexpr Units(std::initializer_list<char16_t> units)
    {
        for (const char16_t unit : units) {
            items[size++] = unit;
        }
    }
};

// A scalar value's units (Table 3-5).
constexpr Units encoded_in_utf16(char32_t code_point)
{
    Units units;
    units.size = utf16::encode(code_point, units.items);
    return units;
}

// The row of Table 3-5 whose sequences are surrogate pairs, and the ends of
// each of its unit ranges: a high surrogate's, then a low one's.
inline constexpr const utf16::Row &PAIRS = utf16::WELL_FORMED_UTF16[2];
inline constexpr char16_t HIGH_ENDS[] = {PAIRS.units[0].first, PAIRS.units[0].last};
inline constexpr char16_t LOW_ENDS[] = {PAIRS.units[1].first, PAIRS.units[1].last};

// The kinds of ill-formed UTF-16, each made from Table 3-5's pairs: each end
// of each surrogate range alone; a high one before each end of the high
// range, and before a letter; each end of the low range before each end of
// the high one, a reversed pair.
template <class Add> constexpr void each_ill_formed_utf16_kind(Add add)
{
    for (const char16_t high : HIGH_ENDS) {
        add(Units{high});
        for (const char16_t other_high : HIGH_ENDS) {
            add(Units{high, other_high});
        }
        add(Units{high, u'A'});
    }
    for (const char16_t low : LOW_ENDS) {
        add(Units{low});
        for (const char16_t high : HIGH_ENDS) {
            add(Units{low, high});
        }
    }
}

// The kinds of character: the first and last scalar value of each row of
// Table 3-7, each end of each length in UTF-8 among them, U+D7FF and U+E000
// beside the surrogates; and U+FEFF (a byte-order mark), U+FFFD, U+FFFE.
template <class Add> constexpr void each_utf16_character_kind(Add add)
{
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        add(encoded_in_utf16(row.first_code_point));
        add(encoded_in_utf16(row.last_code_point));
    }
    for (const char32_t code_point : {U'\uFEFF', U'\uFFFD', U'\uFFFE'}) {
        add(encoded_in_utf16(code_point));
    }
}

inline constexpr auto ILL_FORMED_UTF16_KINDS =
    table_of<count_of([](auto add) { each_ill_formed_utf16_kind(add); }), Units>(
        [](auto add) { each_ill_formed_utf16_kind(add); });
inline constexpr auto UTF16_CHARACTERS =
    table_of<count_of([](auto add) { each_utf16_character_kind(add); }), Units>(
        [](auto add) { each_utf16_character_kind(add); });

// Content: the ill-formed kinds, then the characters; value 0 is a letter.
inline constexpr std::size_t UTF16_CONTENT_VALUES =
    1 + ILL_FORMED_UTF16_KINDS.size() + UTF16_CHARACTERS.size();

constexpr Units utf16_content_of(std::size_t value)
{
    constexpr std::size_t CHARACTERS_FROM = 1 + ILL_FORMED_UTF16_KINDS.size();
    return value == 0                ? Units{u'A'}
           : value < CHARACTERS_FROM ? ILL_FORMED_UTF16_KINDS[value - 1]
                                     : UTF16_CHARACTERS[value - CHARACTERS_FROM];
}

// Context: as for decoding, each character of one to four bytes in UTF-8
// before or after (the last a pair), runs, and U+FEFF first.
inline constexpr ContextOf<Units> UTF16_CONTEXTS[] = {
    {"none", {}, {}},
    {"a letter before", {u'B'}, {}},
    {"U+00E9 before", {0x00E9}, {}},
    {"U+3042 before", {0x3042}, {}},
    {"U+1F600 before", {0xD83D, 0xDE00}, {}},
    {"a letter after", {}, {u'B'}},
    {"U+00E9 after", {}, {0x00E9}},
    {"U+3042 after", {}, {0x3042}},
    {"U+1F600 after", {}, {0xD83D, 0xDE00}},
    {"a run of 2", {}, {}, 2},
    {"a run of 3", {}, {}, 3},
    {"a run of 4", {}, {}, 4},
    {"a byte-order mark first", {}, {}, 1, true},
};

// Address: the text's start at each even residue modulo 64 past a page
// boundary; its end at the last unit before an unreadable page; its start
// right after one, or 2 to 14 bytes after it.
inline constexpr std::size_t UTF16_RESIDUES = RESIDUES / sizeof(char16_t);
inline constexpr std::size_t UTF16_ADDRESS_VALUES = UTF16_RESIDUES + 1 + PAST_UNREADABLE / 2;

// How a call gives the length of UTF-16, and what lies past it: as for bytes,
// with a low surrogate past a length that may end on a high one, which must
// not pair with it.
inline constexpr LengthForm ENCODING_LENGTH_FORMS[] = {
    {"given", false, 0, -1},
    {"given, DC00 past it", false, 0, 0xDC00},
    {"given, 0000 past it", false, 0, 0x0000},
    {"-1", true, -1, -1},
    {"-1, DC00 past the zero", true, -1, 0xDC00},
    {"-2", true, -2, -1},
    {"INT_MIN", true, INT_MIN, -1},
    {"0", false, 0, -1, true},
};

// Room, in bytes: as for decoding, and two and three bytes less, which cut a
// character of three or four bytes.
inline constexpr RoomValue ENCODING_ROOMS[] = {
    {"exact", Room::exact},
    {"measured alone", Room::measure},
    {"1 byte", Room::one},
    {"one byte less", Room::one_less},
    {"two bytes less", Room::two_less},
    {"three bytes less", Room::three_less},
    {"1 more", Room::more_1},
    {"17 more", Room::more_17},
    {"4096 more", Room::more_4096},
    {"three bytes a unit", Room::one_a_byte},
    {"2^30 bytes", Room::huge},
    {"INT_MAX bytes", Room::int_max},
    {"0 with an output", Room::measure_with_output},
    {"-1 with an output", Room::minus_one},
    {"INT_MIN with an output", Room::int_min},
};

// An output lies 0 to 63 bytes past a 64-byte boundary: anywhere in a cache line.
inline constexpr std::size_t ENCODING_OUTPUT_OFFSETS = 64;
static_assert(ENCODING_OUTPUT_OFFSETS <= (MOST_OUTPUT_OFFSET + 1) * sizeof(char16_t));

// What comes before an encoding: as for decoding, but a conversion from
// another code page, which WC_ERR_INVALID_CHARS does not go with (Windows
// refuses the pair as invalid flags); and a decoding with flags 0 on the same
// thread, whose state an encoder that shares it would carry.
inline constexpr History ENCODING_HISTORIES[] = {
    {"none", Before::nothing, Thread::survey},
    {"after a measure of other units here", Before::other_bytes_measured, Thread::survey},
    {"after a conversion cut short", Before::cut_short_converted, Thread::survey},
    {"after a call with flags 0", Before::lenient_flags, Thread::survey},
    {"a fresh thread's first", Before::nothing, Thread::fresh},
    {"a fresh thread's, after a measure of other units here", Before::other_bytes_measured,
     Thread::fresh},
    {"a fresh thread's, after a conversion cut short", Before::cut_short_converted, Thread::fresh},
    {"a fresh thread's, after a call with flags 0", Before::lenient_flags, Thread::fresh},
    {"another thread calling between", Before::nothing, Thread::interleaved},
    {"a fresh thread's, after another thread ended on a conversion cut short",
     Before::cut_short_on_ended_thread, Thread::fresh},
    {"after a measure cut short", Before::cut_short_measured, Thread::survey},
    {"a fresh thread's, after a measure cut short", Before::cut_short_measured, Thread::fresh},
    {"after a decoding with flags 0", Before::other_direction_lenient, Thread::survey},
    {"a fresh thread's, after a decoding with flags 0", Before::other_direction_lenient,
     Thread::fresh},
};

inline constexpr std::size_t ENCODING_VALUES[DIMENSION_COUNT] = {
    UTF16_CONTENT_VALUES,    std::size(UTF16_CONTEXTS),        POSITION_VALUES,
    UTF16_ADDRESS_VALUES,    std::size(ENCODING_LENGTH_FORMS), std::size(ENCODING_ROOMS),
    ENCODING_OUTPUT_OFFSETS, std::size(ENCODING_HISTORIES),
};

struct EncodingDimensions {
    using Direction = Encoding;
    static constexpr const std::size_t (&VALUES)[DIMENSION_COUNT] = ENCODING_VALUES;
    static constexpr Units content_of(std::size_t value) { return utf16_content_of(value); }
    static constexpr const auto &CONTEXTS = UTF16_CONTEXTS;
    static constexpr const auto &LENGTH_FORMS = ENCODING_LENGTH_FORMS;
    static constexpr const auto &ROOMS = ENCODING_ROOMS;
    static constexpr const auto &HISTORIES = ENCODING_HISTORIES;
    static constexpr Units BYTE_ORDER_MARK = {0xFEFF};
    static constexpr std::size_t ENDS_BEFORE_UNREADABLE = UTF16_RESIDUES;
    static constexpr std::size_t STARTS_AFTER_UNREADABLE = UTF16_RESIDUES + 1;
    // The content values that are ill-formed, by turns.
    static constexpr std::size_t ill_formed_content(std::size_t turn)
    {
        return 1 + turn % ILL_FORMED_UTF16_KINDS.size();
    }
};

} // namespace conformance
