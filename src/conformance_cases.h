// The cases that strict-utf8-conformance asks the platform about, and what
// Unicode requires of each: the definition of well-formed UTF-8 in the Unicode
// Standard, chapter 3, D92 and Table 3-7 (Well-Formed UTF-8 Byte Sequences):
//
//   code points         first byte  second byte  third byte  fourth byte
//   U+0000..U+007F      00..7F
//   U+0080..U+07FF      C2..DF      80..BF
//   U+0800..U+0FFF      E0          A0..BF       80..BF
//   U+1000..U+CFFF      E1..EC      80..BF       80..BF
//   U+D000..U+D7FF      ED          80..9F       80..BF
//   U+E000..U+FFFF      EE..EF      80..BF       80..BF
//   U+10000..U+3FFFF    F0          90..BF       80..BF      80..BF
//   U+40000..U+FFFFF    F1..F3      80..BF       80..BF      80..BF
//   U+100000..U+10FFFF  F4          80..8F       80..BF      80..BF
//
// Any other byte sequence is ill-formed, and a strict conversion refuses it.
// The groups are named as chapter 3 names the kinds of ill-formed sequence.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "conformance_plan.h"

namespace conformance {

using namespace std::string_view_literals;

// A long text's start: `count` copies of `bytes`, which make `units`; made
// at run time, before the case's own bytes.
struct Repeated {
    std::string_view bytes;
    std::u16string_view units;
    std::size_t count = 0;
};

inline constexpr Repeated NOTHING_BEFORE = {};

struct Case {
    std::string_view group;
    // The platform is given these bytes (after `before`) and length; with
    // length -1 it reads up to and including the first zero byte. Bytes past
    // what it reads are there to be ignored, and the literal holds a zero
    // after its last byte.
    std::string_view bytes;
    int length;
    // The UTF-16 units Unicode requires (after those of `before`); none where
    // the bytes are ill-formed.
    std::optional<std::u16string_view> units;
    // A buffer too small for the units, given to see the conversion refused
    // for lack of room; 0: a buffer of the size the case needs.
    int capacity = 0;
    const Repeated *before = &NOTHING_BEFORE;
};

inline constexpr std::optional<std::u16string_view> ILL_FORMED;

constexpr bool well_formed(const Case &c)
{
    return c.units.has_value();
}

// The case's bytes, its own after `before`'s.
constexpr std::size_t size_of(const Case &c)
{
    return c.before->count * c.before->bytes.size() + c.bytes.size();
}

// How many bytes the platform reads of a case: with length -1, up to and
// including the first zero, which may be the literal's own after its bytes.
constexpr std::size_t bytes_read(const Case &c)
{
    return c.length == -1 ? std::min(c.bytes.find('\0'), c.bytes.size()) + 1
                          : static_cast<std::size_t>(c.length);
}

// The buffer a case is converted into: exactly the units Unicode requires, or
// where the bytes are ill-formed, one unit a byte, the most any conversion of
// them can need (with less, Windows may answer for lack of room before it sees
// the ill-formed bytes); or the case's own, too small.
constexpr std::size_t capacity_for(const Case &c, std::size_t required_units)
{
    if (c.capacity != 0) {
        return static_cast<std::size_t>(c.capacity);
    }
    return c.units ? required_units : bytes_read(c);
}

// Makes the case's bytes (size_of(c), and the literal's zero after them) and
// the units Unicode requires; returns the count of those.
template <class Byte> constexpr std::size_t make(const Case &c, Byte *bytes, char16_t *units)
{
    std::size_t made = 0;
    std::size_t units_made = 0;
    for (std::size_t n = 0; n < c.before->count; ++n) {
        for (const char byte : c.before->bytes) {
            bytes[made++] = static_cast<Byte>(byte);
        }
        for (const char16_t unit : c.before->units) {
            units[units_made++] = unit;
        }
    }
    for (const char byte : c.bytes) {
        bytes[made++] = static_cast<Byte>(byte);
    }
    bytes[made] = 0;
    for (const char16_t unit : c.units.value_or(u"")) {
        units[units_made++] = unit;
    }
    return units_made;
}

// How a case made at `at` is asked: measured, then converted into
// capacity_for() units.
constexpr Call call_for(const Case &c, const unsigned char *at, std::size_t required_units)
{
    Call call;
    call.input = {at, bytes_read(c), c.length == -1};
    call.rooms[1] = Room::given;
    call.room_count = 2;
    call.given = capacity_for(c, required_units);
    return call;
}

// The long texts' starts: 64, 200 and 4096 letters, and A, あ and 😀 600 times
// (4800 bytes, 2400 units).
inline constexpr Repeated LETTERS_64 = {"A", u"A", 64};
inline constexpr Repeated LETTERS_200 = {"A", u"A", 200};
inline constexpr Repeated LETTERS_4096 = {"A", u"A", 4096};
inline constexpr Repeated MIXED_600 = {"A\xE3\x81\x82\xF0\x9F\x98\x80", u"A\u3042\U0001F600", 600};

inline constexpr std::string_view WELL_FORMED = "well-formed";
inline constexpr std::string_view NONCHARACTER = "noncharacter";
inline constexpr std::string_view LONG_TEXT = "long text";
inline constexpr std::string_view UNEXPECTED_CONTINUATION = "unexpected continuation byte";
inline constexpr std::string_view TRUNCATED = "truncated sequence";
inline constexpr std::string_view TRUNCATED_BEFORE_C0_FF = "truncated before C0..FF";
inline constexpr std::string_view NON_SHORTEST = "non-shortest form";
inline constexpr std::string_view SURROGATE = "surrogate code point";
inline constexpr std::string_view PAST_MAXIMUM = "past U+10FFFF";
inline constexpr std::string_view NEVER_APPEARS = "byte that never appears";
inline constexpr std::string_view PAST_LENGTH = "past the length";
inline constexpr std::string_view TERMINATOR = "terminator";
inline constexpr std::string_view BUFFER_TOO_SMALL = "buffer too small";

// clang-format off
inline constexpr Case CASES[] = {
    // The first and last code point of each row of Table 3-7.
    {WELL_FORMED,       "\x00"sv,                     1,  u"\u0000"sv},
    {WELL_FORMED,       "\x7F"sv,                     1,  u"\u007F"sv},
    {WELL_FORMED,       "\xC2\x80"sv,                 2,  u"\u0080"sv},
    {WELL_FORMED,       "\xDF\xBF"sv,                 2,  u"\u07FF"sv},
    {WELL_FORMED,       "\xE0\xA0\x80"sv,             3,  u"\u0800"sv},
    {WELL_FORMED,       "\xE0\xBF\xBF"sv,             3,  u"\u0FFF"sv},
    {WELL_FORMED,       "\xE1\x80\x80"sv,             3,  u"\u1000"sv},
    {WELL_FORMED,       "\xEC\xBF\xBF"sv,             3,  u"\uCFFF"sv},
    {WELL_FORMED,       "\xED\x80\x80"sv,             3,  u"\uD000"sv},
    {WELL_FORMED,       "\xED\x9F\xBF"sv,             3,  u"\uD7FF"sv},
    {WELL_FORMED,       "\xEE\x80\x80"sv,             3,  u"\uE000"sv},
    {WELL_FORMED,       "\xEF\xBF\xBF"sv,             3,  u"\uFFFF"sv},
    {WELL_FORMED,       "\xF0\x90\x80\x80"sv,         4,  u"\U00010000"sv},
    {WELL_FORMED,       "\xF0\xBF\xBF\xBF"sv,         4,  u"\U0003FFFF"sv},
    {WELL_FORMED,       "\xF1\x80\x80\x80"sv,         4,  u"\U00040000"sv},
    {WELL_FORMED,       "\xF3\xBF\xBF\xBF"sv,         4,  u"\U000FFFFF"sv},
    {WELL_FORMED,       "\xF4\x80\x80\x80"sv,         4,  u"\U00100000"sv},
    {WELL_FORMED,       "\xF4\x8F\xBF\xBF"sv,         4,  u"\U0010FFFF"sv},
    {WELL_FORMED,       "\xEF\xBB\xBF"sv,             3,  u"\uFEFF"sv},          // byte-order mark
    {WELL_FORMED,       "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"sv,
                                                      9,  u"\u3042\u3044\u3046"sv}, // あいう
    // U+FFFD is a character like any other, not a sign of an error.
    {WELL_FORMED,       "\xEF\xBF\xBD"sv,             3,  u"\uFFFD"sv},
    // Converting an encoding form does not normalise: e and a combining acute stay two.
    {WELL_FORMED,       "e\xCC\x81"sv,                3,  u"e\u0301"sv},
    // Привет: every continuation byte's top bits must be masked off.
    {WELL_FORMED,       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"sv,
                                                      12, u"\u041F\u0440\u0438\u0432\u0435\u0442"sv},
    // Noncharacters are well-formed: a conversion must not refuse them.
    {NONCHARACTER,      "\xEF\xB7\x90"sv,             3,  u"\uFDD0"sv},
    {NONCHARACTER,      "\xEF\xBF\xBE"sv,             3,  u"\uFFFE"sv},
    {NONCHARACTER,      "\xEF\xBF\xBF"sv,             3,  u"\uFFFF"sv},
    {NONCHARACTER,      "\xF4\x8F\xBF\xBF"sv,         4,  u"\U0010FFFF"sv},

    // Past any chunk a converter works in, one ill-formed byte must still be seen.
    {LONG_TEXT,         "\x80"sv,                     65,   ILL_FORMED, 0, &LETTERS_64},
    {LONG_TEXT,         "\x80"sv,                     201,  ILL_FORMED, 0, &LETTERS_200},
    {LONG_TEXT,         "\x80"sv,                     4097, ILL_FORMED, 0, &LETTERS_4096},
    {LONG_TEXT,         ""sv,                         4800, u""sv,       0, &MIXED_600},

    {UNEXPECTED_CONTINUATION, "\x80"sv,                     1,  ILL_FORMED},
    {UNEXPECTED_CONTINUATION, "\xBF"sv,                     1,  ILL_FORMED},
    {UNEXPECTED_CONTINUATION, "\x80\x8F\x90\x9F\xA0\xBF"sv, 6,  ILL_FORMED},
    {UNEXPECTED_CONTINUATION, "A\x80"sv,                    2,  ILL_FORMED},
    {UNEXPECTED_CONTINUATION, "\xC2\x80\x80"sv,             3,  ILL_FORMED},
    {UNEXPECTED_CONTINUATION, "\x82\xA0\x82\xA2\x82\xA4"sv, -1, ILL_FORMED}, // あいう in Shift_JIS

    // Each row's lead byte with too few continuation bytes: at the end of the
    // input, and before an ASCII byte in each continuation position.
    {TRUNCATED,         "\xC2"sv,                     1,  ILL_FORMED},
    {TRUNCATED,         "\xDF"sv,                     1,  ILL_FORMED},
    {TRUNCATED,         "\xE0\xA0"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xE1"sv,                     1,  ILL_FORMED},
    {TRUNCATED,         "\xEC\xBF"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xED\x9F"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xEF\xBF"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xF0\x90\x80"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xF1"sv,                     1,  ILL_FORMED},
    {TRUNCATED,         "\xF3\xBF"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xF4\x8F\xBF"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xC2" "A"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xE1" "A"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xE0\xA0" "A"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xE1\x80" "A"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xED\x80" "A"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xF1" "A"sv,                 2,  ILL_FORMED},
    {TRUNCATED,         "\xF1\x80" "A"sv,             3,  ILL_FORMED},
    {TRUNCATED,         "\xF0\x90\x80" "A"sv,         4,  ILL_FORMED},
    {TRUNCATED,         "\xF4\x80\x80" "A"sv,         4,  ILL_FORMED},
    // A byte with its top two bits set in each continuation position: read as a
    // continuation byte by its top bit alone, each would make a scalar value.
    {TRUNCATED_BEFORE_C0_FF, "\xC2\xC0"sv,            2,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xDF\xFF"sv,            2,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xE1\xC0\x80"sv,        3,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xE1\x80\xC0"sv,        3,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xE0\xA0\xFF"sv,        3,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xF1\xC0\x80\x80"sv,    4,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xF1\x80\xC0\x80"sv,    4,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xF1\x80\x80\xC0"sv,    4,  ILL_FORMED},
    {TRUNCATED_BEFORE_C0_FF, "\xF4\x80\x80\xFF"sv,    4,  ILL_FORMED},

    // A longer form than the code point needs: C0 80 carries U+0000 past a
    // filter, and the forms of / (002F) a path past one.
    {NON_SHORTEST,      "\xC0\x80"sv,                 2,  ILL_FORMED},
    {NON_SHORTEST,      "\xC1\xBF"sv,                 2,  ILL_FORMED},
    {NON_SHORTEST,      "\xE0\x80\x80"sv,             3,  ILL_FORMED},
    {NON_SHORTEST,      "\xE0\x9F\xBF"sv,             3,  ILL_FORMED},
    {NON_SHORTEST,      "\xF0\x80\x80\x80"sv,         4,  ILL_FORMED},
    {NON_SHORTEST,      "\xF0\x8F\xBF\xBF"sv,         4,  ILL_FORMED},
    {NON_SHORTEST,      "\xC0\xAF"sv,                 2,  ILL_FORMED},
    {NON_SHORTEST,      "\xE0\x80\xAF"sv,             3,  ILL_FORMED},
    {NON_SHORTEST,      "\xF0\x80\x80\xAF"sv,         4,  ILL_FORMED},
    // In the old five- and six-byte forms, which have no shortest form at all.
    {NON_SHORTEST,      "\xF8\x80\x80\x80\xAF"sv,     5,  ILL_FORMED},
    {NON_SHORTEST,      "\xFC\x80\x80\x80\x80\xAF"sv, 6,  ILL_FORMED},
    {NON_SHORTEST,      "\xF8\x80\x80\x80\x80"sv,     5,  ILL_FORMED},
    {NON_SHORTEST,      "\xFC\x80\x80\x80\x80\x80"sv, 6,  ILL_FORMED},
    {NON_SHORTEST,      "\xF8\x84\x8F\xBF\xBF"sv,     5,  ILL_FORMED},           // U+10FFFF
    {NON_SHORTEST,      "\xFC\x80\x84\x8F\xBF\xBF"sv, 6,  ILL_FORMED},           // U+10FFFF

    // UTF-16 surrogates encoded as if they were code points; the pairs as
    // CESU-8 writes U+10000 and U+10FFFF.
    {SURROGATE,         "\xED\xA0\x80"sv,             3,  ILL_FORMED},
    {SURROGATE,         "\xED\xBF\xBF"sv,             3,  ILL_FORMED},
    {SURROGATE,         "\xED\xA0\x80\xED\xB0\x80"sv, 6,  ILL_FORMED},
    {SURROGATE,         "\xED\xAF\xBF\xED\xBF\xBF"sv, 6,  ILL_FORMED},

    {PAST_MAXIMUM,      "\xF4\x90\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF5\x80\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF6\x80\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF7\xBF\xBF\xBF"sv,         4,  ILL_FORMED},

    // F8 to FF: the old five- and six-byte forms of values past U+10FFFF, and
    // two bytes no form used.
    {NEVER_APPEARS,     "\xF8\x88\x80\x80\x80"sv,     5,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFB\xBF\xBF\xBF\xBF"sv,     5,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFC\x84\x80\x80\x80\x80"sv, 6,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFD\xBF\xBF\xBF\xBF\xBF"sv, 6,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFE"sv,                     1,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFF"sv,                     1,  ILL_FORMED},
    // FF FE is UTF-16's byte-order mark, not a reason to read what follows as UTF-16.
    {NEVER_APPEARS,     "\xFF\xFE" "A\0"sv,           4,  ILL_FORMED},

    // What lies past the given length is not the input: it can neither
    // complete a sequence the length cuts short nor spoil the text before it.
    {PAST_LENGTH,       "\xE3\x81\x82"sv,             2,  ILL_FORMED},
    {PAST_LENGTH,       "\xF0\x9F\x98\x80"sv,         3,  ILL_FORMED},
    {PAST_LENGTH,       "AB\x80"sv,                   2,  u"AB"sv},
    {PAST_LENGTH,       "\xC3\xA9\xFF\xFE"sv,         2,  u"\u00E9"sv},

    // Length -1 counts the terminator as a unit, and nothing after it is read;
    // with an explicit length a zero byte is a character like any other.
    {TERMINATOR,        ""sv,                         -1, u"\u0000"sv},
    {TERMINATOR,        "A"sv,                        -1, u"A\u0000"sv},
    {TERMINATOR,        "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"sv,
                                                      -1, u"\u3042\u3044\u3046\u0000"sv},
    {TERMINATOR,        "A\0B"sv,                     -1, u"A\u0000"sv},
    {TERMINATOR,        "A\0\x80\xC0\xAF"sv,          -1, u"A\u0000"sv},
    {TERMINATOR,        "A\0B"sv,                     3,  u"A\u0000B"sv},
    {TERMINATOR,        "\0\0"sv,                     2,  u"\u0000\u0000"sv},

    // One unit less than the text needs.
    {BUFFER_TOO_SMALL,  "\xE3\x81\x82\xE3\x81\x84"sv, 6,  u"\u3042\u3044"sv,       1},
    {BUFFER_TOO_SMALL,  "\xF0\x90\x80\x80"sv,         4,  u"\U00010000"sv,         1},
    {BUFFER_TOO_SMALL,  "A\xF0\x90\x80\x80"sv,        5,  u"A\U00010000"sv,        2},
    {BUFFER_TOO_SMALL,  "AB"sv,                       -1, u"AB\u0000"sv,           2},
    {BUFFER_TOO_SMALL,  ""sv,                         4800, u""sv,                 2399, &MIXED_600},
};
// clang-format on

} // namespace conformance
