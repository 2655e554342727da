// The named cases of strict encoding, UTF-16 to UTF-8 (WideCharToMultiByte with
// WC_ERR_INVALID_CHARS), and what Unicode requires of each: the definition of
// well-formed UTF-16 in the Unicode Standard, chapter 3, D91 (Table 3-5), and
// the UTF-8 bytes of each scalar value by Table 3-6 (well_formed_utf16.h):
//
//   code points         first unit   second unit   UTF-8 bytes
//   U+0000..U+D7FF      0000..D7FF                 1 to 3
//   U+E000..U+FFFF      E000..FFFF                 3
//   U+10000..U+10FFFF   D800..DBFF   DC00..DFFF    4
//
// Any other sequence of units (a surrogate not in a pair) is ill-formed, and a
// strict conversion refuses it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "conformance_cases.h"
#include "conformance_plan.h"

namespace conformance {

using namespace std::string_view_literals;

struct EncodingCase {
    std::string_view group;
    // The platform is given these units and length; with length -1 it reads up
    // to and including the first zero unit. Units past what it reads are there
    // to be ignored, and the literal holds a zero after its last unit.
    std::u16string_view units;
    int length;
    // The UTF-8 bytes Unicode requires; none where the units are ill-formed.
    std::optional<std::string_view> bytes;
    // A buffer too small for the bytes, given to see the conversion refused for
    // lack of room; 0: a buffer of the size the case needs.
    int capacity = 0;
};

inline constexpr std::optional<std::string_view> NOT_WELL_FORMED;

constexpr bool well_formed(const EncodingCase &c)
{
    return c.bytes.has_value();
}

// How many units the platform reads of a case: with length -1, up to and
// including the first zero, which may be the literal's own after its units.
constexpr std::size_t units_read(const EncodingCase &c)
{
    return c.length == -1 ? std::min(c.units.find(u'\0'), c.units.size()) + 1
                          : static_cast<std::size_t>(c.length);
}

// The buffer a case is converted into: exactly the bytes Unicode requires, or
// where the units are ill-formed, three bytes a unit, the most any conversion
// of them can write; or the case's own, too small.
constexpr std::size_t capacity_for(const EncodingCase &c, std::size_t required_bytes)
{
    if (c.capacity != 0) {
        return static_cast<std::size_t>(c.capacity);
    }
    return c.bytes ? required_bytes : Encoding::MOST_PER_GIVEN * units_read(c);
}

// Makes the case's units (and the literal's zero after them) and the bytes
// Unicode requires; returns the count of those.
constexpr std::size_t make(const EncodingCase &c, char16_t *units, unsigned char *bytes)
{
    std::size_t made = 0;
    for (const char16_t unit : c.units) {
        units[made++] = unit;
    }
    units[made] = 0;
    std::size_t bytes_made = 0;
    for (const char byte : c.bytes.value_or("")) {
        bytes[bytes_made++] = static_cast<unsigned char>(byte);
    }
    return bytes_made;
}

// How a case made at `at` is asked: measured, then converted into capacity_for() bytes.
constexpr CallOf<Encoding> call_for(const EncodingCase &c, const char16_t *at,
                                    std::size_t required_bytes)
{
    CallOf<Encoding> call;
    call.input = {at, units_read(c), c.length == -1};
    call.rooms[1] = Room::given;
    call.room_count = 2;
    call.given = capacity_for(c, required_bytes);
    return call;
}

inline constexpr std::string_view WELL_FORMED_UTF16 = "well-formed UTF-16";
inline constexpr std::string_view LONE_HIGH = "lone high surrogate";
inline constexpr std::string_view LONE_LOW = "lone low surrogate";
inline constexpr std::string_view REVERSED_PAIR = "reversed pair";
inline constexpr std::string_view HIGH_BEFORE_HIGH = "high surrogate before a high surrogate";
inline constexpr std::string_view PARTNER_PAST_LENGTH = "partner past the length";

// clang-format off
inline constexpr EncodingCase ENCODING_CASES[] = {
    // Each end of each length in UTF-8; U+0000, and the scalar values next to
    // the surrogates.
    {WELL_FORMED_UTF16, u"\u0000"sv,       1, "\x00"sv},
    {WELL_FORMED_UTF16, u"\u007F"sv,       1, "\x7F"sv},
    {WELL_FORMED_UTF16, u"\u0080"sv,       1, "\xC2\x80"sv},
    {WELL_FORMED_UTF16, u"\u07FF"sv,       1, "\xDF\xBF"sv},
    {WELL_FORMED_UTF16, u"\u0800"sv,       1, "\xE0\xA0\x80"sv},
    {WELL_FORMED_UTF16, u"\uD7FF"sv,       1, "\xED\x9F\xBF"sv},
    {WELL_FORMED_UTF16, u"\uE000"sv,       1, "\xEE\x80\x80"sv},
    {WELL_FORMED_UTF16, u"\uFFFF"sv,       1, "\xEF\xBF\xBF"sv},
    {WELL_FORMED_UTF16, u"\U00010000"sv,   2, "\xF0\x90\x80\x80"sv},
    {WELL_FORMED_UTF16, u"\U0010FFFF"sv,   2, "\xF4\x8F\xBF\xBF"sv},
    // The byte-order mark, the replacement character and noncharacters are
    // characters like any other.
    {WELL_FORMED_UTF16, u"\uFEFF"sv,       1, "\xEF\xBB\xBF"sv},
    {WELL_FORMED_UTF16, u"\uFFFD"sv,       1, "\xEF\xBF\xBD"sv},
    {WELL_FORMED_UTF16, u"\uFFFE"sv,       1, "\xEF\xBF\xBE"sv},
    {WELL_FORMED_UTF16, u"\U0001FFFE"sv,   2, "\xF0\x9F\xBF\xBE"sv},
    {WELL_FORMED_UTF16, u"A\u3042\U0001F600"sv, 4, "A\xE3\x81\x82\xF0\x9F\x98\x80"sv},

    // A surrogate not in a pair: alone, among letters, at either end.
    {LONE_HIGH,         u"\xD800"sv,       1, NOT_WELL_FORMED},
    {LONE_HIGH,         u"\xDBFF" "A"sv,   2, NOT_WELL_FORMED},
    {LONE_HIGH,         u"A\xD800" "B"sv,  3, NOT_WELL_FORMED},
    {LONE_LOW,          u"\xDC00"sv,       1, NOT_WELL_FORMED},
    {LONE_LOW,          u"\xDFFF"sv,       1, NOT_WELL_FORMED},
    {LONE_LOW,          u"A\xDC00"sv,      2, NOT_WELL_FORMED},
    {LONE_LOW,          u"\U00010000\xDC00"sv, 3, NOT_WELL_FORMED},
    {REVERSED_PAIR,     u"\xDC00\xD800"sv, 2, NOT_WELL_FORMED},
    {REVERSED_PAIR,     u"\xDFFF\xDBFF" "A"sv, 3, NOT_WELL_FORMED},
    {HIGH_BEFORE_HIGH,  u"\xD800\xD800"sv, 2, NOT_WELL_FORMED},
    {HIGH_BEFORE_HIGH,  u"\xD800\xDBFF\xDC00"sv, 3, NOT_WELL_FORMED},

    // What lies past the given length is not the input: a high surrogate that
    // ends it has no partner, though one follows.
    {PARTNER_PAST_LENGTH, u"\xD800\xDC00"sv,   1, NOT_WELL_FORMED},
    {PARTNER_PAST_LENGTH, u"A\xDBFF\xDFFF"sv,  2, NOT_WELL_FORMED},
    {PARTNER_PAST_LENGTH, u"AB\xDC00"sv,       2, "AB"sv},

    // Length -1 counts the terminator as a byte, and nothing after it is read.
    {TERMINATOR, u""sv,               -1, "\x00"sv},
    {TERMINATOR, u"A\u3042"sv,        -1, "A\xE3\x81\x82\x00"sv},
    {TERMINATOR, u"A\0\xD800"sv,      -1, "A\x00"sv},
    {TERMINATOR, u"A\0B"sv,           3,  "A\x00" "B"sv},

    // Less room than the bytes need: by one byte, and by half a character.
    {BUFFER_TOO_SMALL, u"\u3042\u3044"sv,  2, "\xE3\x81\x82\xE3\x81\x84"sv, 5},
    {BUFFER_TOO_SMALL, u"A\U00010000"sv,   3, "A\xF0\x90\x80\x80"sv,        3},
    {BUFFER_TOO_SMALL, u"AB"sv,            -1, "AB\x00"sv,                  2},
};
// clang-format on

} // namespace conformance
