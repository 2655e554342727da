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
#pragma once

#include <optional>
#include <string_view>

namespace conformance {

using namespace std::string_view_literals;

struct Case {
    std::string_view group;
    // With length -1 the platform reads up to and including the first zero
    // byte, which the literal holds after its last byte.
    std::string_view bytes;
    int length;
    // The UTF-16 units Unicode requires; none where the bytes are ill-formed.
    std::optional<std::u16string_view> units;
};

inline constexpr std::optional<std::u16string_view> ILL_FORMED;

inline constexpr std::string_view WELL_FORMED = "well-formed";
inline constexpr std::string_view NONCHARACTER = "noncharacter";
inline constexpr std::string_view LONE_CONTINUATION = "lone continuation";
inline constexpr std::string_view CUT_SHORT = "cut short";
inline constexpr std::string_view OVERLONG = "overlong";
inline constexpr std::string_view SURROGATE = "surrogate";
inline constexpr std::string_view PAST_MAXIMUM = "past U+10FFFF";
inline constexpr std::string_view NEVER_APPEARS = "byte that never appears";
inline constexpr std::string_view TERMINATOR = "terminator";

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
    // Noncharacters are well-formed: a conversion must not refuse them.
    {NONCHARACTER,      "\xEF\xB7\x90"sv,             3,  u"\uFDD0"sv},
    {NONCHARACTER,      "\xEF\xBF\xBE"sv,             3,  u"\uFFFE"sv},
    {NONCHARACTER,      "\xEF\xBF\xBF"sv,             3,  u"\uFFFF"sv},
    {NONCHARACTER,      "\xF4\x8F\xBF\xBF"sv,         4,  u"\U0010FFFF"sv},

    {LONE_CONTINUATION, "\x80"sv,                     1,  ILL_FORMED},
    {LONE_CONTINUATION, "\xBF"sv,                     1,  ILL_FORMED},
    {LONE_CONTINUATION, "\x80\x8F\x90\x9F\xA0\xBF"sv, 6,  ILL_FORMED},
    {LONE_CONTINUATION, "A\x80"sv,                    2,  ILL_FORMED},
    {LONE_CONTINUATION, "\xC2\x80\x80"sv,             3,  ILL_FORMED},
    {LONE_CONTINUATION, "\x82\xA0\x82\xA2\x82\xA4"sv, -1, ILL_FORMED},        // あいう in Shift_JIS

    // Each row's lead byte with too few continuation bytes, at the end of the
    // input and before an ASCII byte.
    {CUT_SHORT,         "\xC2"sv,                     1,  ILL_FORMED},
    {CUT_SHORT,         "\xDF"sv,                     1,  ILL_FORMED},
    {CUT_SHORT,         "\xE0\xA0"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xE1"sv,                     1,  ILL_FORMED},
    {CUT_SHORT,         "\xEC\xBF"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xED\x9F"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xEF\xBF"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xF0\x90\x80"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xF1"sv,                     1,  ILL_FORMED},
    {CUT_SHORT,         "\xF3\xBF"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xF4\x8F\xBF"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xC2" "A"sv,                 2,  ILL_FORMED},
    {CUT_SHORT,         "\xE0\xA0" "A"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xE1\x80" "A"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xED\x80" "A"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xF0\x90\x80" "A"sv,         4,  ILL_FORMED},
    {CUT_SHORT,         "\xF1\x80" "A"sv,             3,  ILL_FORMED},
    {CUT_SHORT,         "\xF4\x80\x80" "A"sv,         4,  ILL_FORMED},

    // A longer form than the code point needs: C0 80 is the classic way to
    // carry U+0000 past a filter.
    {OVERLONG,          "\xC0\x80"sv,                 2,  ILL_FORMED},
    {OVERLONG,          "\xC1\xBF"sv,                 2,  ILL_FORMED},
    {OVERLONG,          "\xE0\x80\x80"sv,             3,  ILL_FORMED},
    {OVERLONG,          "\xE0\x9F\xBF"sv,             3,  ILL_FORMED},
    {OVERLONG,          "\xF0\x80\x80\x80"sv,         4,  ILL_FORMED},
    {OVERLONG,          "\xF0\x8F\xBF\xBF"sv,         4,  ILL_FORMED},

    // UTF-16 surrogates encoded as if they were code points; the last is a
    // pair as CESU-8 writes U+10000.
    {SURROGATE,         "\xED\xA0\x80"sv,             3,  ILL_FORMED},
    {SURROGATE,         "\xED\xBF\xBF"sv,             3,  ILL_FORMED},
    {SURROGATE,         "\xED\xA0\x80\xED\xB0\x80"sv, 6,  ILL_FORMED},

    {PAST_MAXIMUM,      "\xF4\x90\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF5\x80\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF6\x80\x80\x80"sv,         4,  ILL_FORMED},
    {PAST_MAXIMUM,      "\xF7\xBF\xBF\xBF"sv,         4,  ILL_FORMED},

    // F8 to FF: the old five- and six-byte forms, and two bytes no form used.
    {NEVER_APPEARS,     "\xF8\x88\x80\x80\x80"sv,     5,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFB\xBF\xBF\xBF\xBF"sv,     5,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFC\x84\x80\x80\x80\x80"sv, 6,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFD\xBF\xBF\xBF\xBF\xBF"sv, 6,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFE"sv,                     1,  ILL_FORMED},
    {NEVER_APPEARS,     "\xFF"sv,                     1,  ILL_FORMED},

    // Length -1 counts the terminator as a unit; with an explicit length a
    // zero byte is a character like any other.
    {TERMINATOR,        ""sv,                         -1, u"\u0000"sv},
    {TERMINATOR,        "A"sv,                        -1, u"A\u0000"sv},
    {TERMINATOR,        "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"sv,
                                                      -1, u"\u3042\u3044\u3046\u0000"sv},
    {TERMINATOR,        "A\0B"sv,                     -1, u"A\u0000"sv},
    {TERMINATOR,        "A\0B"sv,                     3,  u"A\u0000B"sv},
    {TERMINATOR,        "\0\0"sv,                     2,  u"\u0000\u0000"sv},
};
// clang-format on

} // namespace conformance
