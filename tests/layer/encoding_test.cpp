// The POSIX WideCharToMultiByte against the Unicode definition of well-formed
// UTF-16, as the named encoding cases and the recogniser of D91 give it, and
// the Windows contract around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_encoding_cases.h"
#include "platform.h"
#include "well_formed_utf16.h"

using namespace std::string_literals;

namespace {

// What a call leaves in bytes it was not to write.
constexpr char UNTOUCHED = '\x5A';

struct Encoded {
    int answer;
    std::uint32_t error;
    std::string buffer; // the capacity, and one byte past it
};

Encoded encode(std::uint32_t flags, const char16_t *units, int length, int capacity)
{
    Encoded encoded{0, 0, std::string(static_cast<std::size_t>(capacity) + 1, UNTOUCHED)};
    const std::uint32_t before = 12345; // a success leaves the last error as it was
    SetLastError(before);
    encoded.answer = WideCharToMultiByte(CP_UTF8, flags, units, length,
                                         capacity == 0 ? nullptr : encoded.buffer.data(), capacity,
                                         nullptr, nullptr);
    encoded.error = GetLastError() == before ? 0 : GetLastError();
    return encoded;
}

struct NamedCase {
    std::string name;
    const conformance::EncodingCase *c;
};

std::string name_of(const conformance::EncodingCase &c)
{
    return name_of_case<char16_t>(c.group, "", c.units, conformance::units_read(c), c.length,
                                  c.capacity);
}

std::vector<NamedCase> named_cases()
{
    std::vector<NamedCase> cases;
    for (const conformance::EncodingCase &c : conformance::ENCODING_CASES) {
        cases.push_back({name_of(c), &c});
    }
    return cases;
}

class NamedEncodingCases : public testing::TestWithParam<NamedCase> {};

// Each case measured, then converted into the room it needs (where ill-formed,
// three bytes a unit, the most any encoding of them can need) or its own, too
// small: a refusal says why, only whole characters are written, and nothing
// past the capacity.
TEST_P(NamedEncodingCases, MeasuredAndConvertedAsUnicodeRequires)
{
    const conformance::EncodingCase &c = *GetParam().c;
    std::u16string units(c.units);
    const int room = c.capacity != 0 ? c.capacity
                     : c.bytes       ? static_cast<int>(c.bytes->size())
                                     : static_cast<int>(3 * conformance::units_read(c));

    for (const int capacity : {0, room}) {
        SCOPED_TRACE(capacity == 0 ? "measured" : "converted");
        const Encoded encoded = encode(WC_ERR_INVALID_CHARS, units.c_str(), c.length, capacity);
        if (!c.bytes) {
            EXPECT_EQ(encoded.answer, 0);
            EXPECT_EQ(encoded.error, ERROR_NO_UNICODE_TRANSLATION);
        } else if (capacity != 0 && static_cast<std::size_t>(capacity) < c.bytes->size()) {
            EXPECT_EQ(encoded.answer, 0);
            EXPECT_EQ(encoded.error, ERROR_INSUFFICIENT_BUFFER);
            const std::size_t written = encoded.buffer.find(UNTOUCHED);
            EXPECT_EQ(encoded.buffer.substr(0, written), c.bytes->substr(0, written));
            EXPECT_TRUE(written == c.bytes->size() ||
                        (static_cast<unsigned char>((*c.bytes)[written]) & 0xC0U) != 0x80U)
                << "a character cut at byte " << written;
        } else {
            EXPECT_EQ(encoded.answer, static_cast<int>(c.bytes->size()));
            EXPECT_EQ(encoded.error, 0U);
            if (capacity != 0) {
                EXPECT_EQ(encoded.buffer.substr(0, c.bytes->size()), *c.bytes);
            }
        }
        EXPECT_EQ(
            encoded.buffer.substr(static_cast<std::size_t>(capacity)),
            std::string(encoded.buffer.size() - static_cast<std::size_t>(capacity), UNTOUCHED));
    }
}

INSTANTIATE_TEST_SUITE_P(Survey, NamedEncodingCases, testing::ValuesIn(named_cases()),
                         NameOfCase());

// Against the recogniser of D91 (src/well_formed_utf16.h).
void expect_as_the_recogniser_reads(std::u16string units)
{
    unsigned char required[8];
    const utf16::Reading reading = utf16::read(units.data(), units.size(), required);
    const Encoded encoded =
        encode(WC_ERR_INVALID_CHARS, units.data(), static_cast<int>(units.size()), 8);
    const std::string given = testing::PrintToString(std::vector<int>(units.begin(), units.end()));
    if (!reading.well_formed) {
        ASSERT_EQ(encoded.answer, 0) << given;
        ASSERT_EQ(encoded.error, ERROR_NO_UNICODE_TRANSLATION) << given;
        return;
    }
    ASSERT_EQ(encoded.answer, static_cast<int>(reading.bytes)) << given;
    ASSERT_EQ(encoded.buffer.substr(0, reading.bytes),
              std::string(required, required + reading.bytes))
        << given;
}

// Every unit alone, and after and before each end of each kind of surrogate:
// so every unit in each state of the recogniser, and every unit after a
// character.
TEST(AgainstTheUtf16Recogniser, EveryUnitAloneAndBesideEachKindOfSurrogate)
{
    const char16_t surrogates[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    for (char32_t value = 0; value <= 0xFFFF; ++value) {
        const auto unit = static_cast<char16_t>(value);
        expect_as_the_recogniser_reads({unit});
        for (const char16_t surrogate : surrogates) {
            expect_as_the_recogniser_reads({surrogate, unit});
            expect_as_the_recogniser_reads({unit, surrogate});
        }
    }
}

// Without WC_ERR_INVALID_CHARS each unit that is not well-formed becomes
// U+FFFD, as Windows Vista and later write it, and the rest is encoded.
struct Replaced {
    const char *name;
    std::u16string units;
    std::string bytes;
};

const Replaced REPLACED[] = {
    {"lone_high", u"\xD800"s, "\xEF\xBF\xBD"},
    {"lone_low_among_letters",
     u"A\xDC00"
     "B"s,
     "A\xEF\xBF\xBD"
     "B"},
    {"reversed_pair", u"\xDC00\xD800"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high_before_a_pair", u"\xD800\xD800\xDC00"s, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    {"high_at_the_end", u"A\xDBFF"s, "A\xEF\xBF\xBD"},
    {"well_formed_kept", u"\u3042\U0001F600"s, "\xE3\x81\x82\xF0\x9F\x98\x80"},
};

class WithoutTheFlag : public testing::TestWithParam<Replaced> {};

TEST_P(WithoutTheFlag, WritesEachIllFormedUnitAsTheReplacementCharacter)
{
    const Replaced &r = GetParam();
    const int length = static_cast<int>(r.units.size());
    EXPECT_EQ(encode(0, r.units.data(), length, 0).answer, static_cast<int>(r.bytes.size()));
    const Encoded encoded = encode(0, r.units.data(), length, static_cast<int>(r.bytes.size()));
    EXPECT_EQ(encoded.answer, static_cast<int>(r.bytes.size()));
    EXPECT_EQ(encoded.buffer.substr(0, r.bytes.size()), r.bytes);
}

INSTANTIATE_TEST_SUITE_P(Encoding, WithoutTheFlag, testing::ValuesIn(REPLACED), NameOfCase());

struct Request {
    const char *name;
    unsigned int code_page;
    std::uint32_t flags;
    const char16_t *input;
    int length;
    bool with_buffer;
    int capacity;
    bool default_char;
    bool used_default_char;
    std::uint32_t error;
};

// Each differs from a request that is served in one respect.
const Request NOT_SERVED[] = {
    {"code_page_latin_1", 28591, WC_ERR_INVALID_CHARS, u"A", 1, false, 0, false, false,
     ERROR_INVALID_PARAMETER},
    {"decoding_flag", CP_UTF8, MB_ERR_INVALID_CHARS, u"A", 1, false, 0, false, false,
     ERROR_INVALID_FLAGS},
    {"extra_flag", CP_UTF8, WC_ERR_INVALID_CHARS | 0x400, u"A", 1, false, 0, false, false,
     ERROR_INVALID_FLAGS},
    {"null_input", CP_UTF8, WC_ERR_INVALID_CHARS, nullptr, -1, false, 0, false, false,
     ERROR_INVALID_PARAMETER},
    {"length_zero", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 0, false, 0, false, false,
     ERROR_INVALID_PARAMETER},
    {"negative_capacity", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, true, -1, false, false,
     ERROR_INVALID_PARAMETER},
    {"most_negative_capacity", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, true, INT_MIN, false, false,
     ERROR_INVALID_PARAMETER},
    {"capacity_without_buffer", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, false, 4, false, false,
     ERROR_INVALID_PARAMETER},
    {"default_character", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, false, 0, true, false,
     ERROR_INVALID_PARAMETER},
    {"used_default_character", CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, false, 0, false, true,
     ERROR_INVALID_PARAMETER},
};

class RefusesToEncode : public testing::TestWithParam<Request> {};

TEST_P(RefusesToEncode, RequestsItDoesNotServe)
{
    const Request &r = GetParam();
    char buffer[4] = {};
    const char default_char = '?';
    int used_default_char = 0;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(r.code_page, r.flags, r.input, r.length,
                                  r.with_buffer ? buffer : nullptr, r.capacity,
                                  r.default_char ? &default_char : nullptr,
                                  r.used_default_char ? &used_default_char : nullptr),
              0);
    EXPECT_EQ(GetLastError(), r.error);
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusesToEncode, testing::ValuesIn(NOT_SERVED), NameOfCase());

TEST(RefusesToEncode, InputAndOutputInTheSameBuffer)
{
    char16_t buffer[4] = {u'A', 0, 0, 0};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, buffer, 1,
                                  reinterpret_cast<char *>(buffer), 8, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Lengths past what one piece of the conversion holds, and -2 and INT_MIN read as -1.
TEST(EncodesAsWindowsReads, LongTextsAndNegativeLengths)
{
    std::u16string text;
    std::string bytes;
    for (int n = 0; n < 3000; ++n) {
        text += u"A\u3042\U0001F600";
        bytes += "A\xE3\x81\x82\xF0\x9F\x98\x80";
    }
    const Encoded encoded = encode(WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                   static_cast<int>(bytes.size()));
    EXPECT_EQ(encoded.answer, static_cast<int>(bytes.size()));
    EXPECT_EQ(encoded.buffer.substr(0, bytes.size()), bytes);
    text.back() = 0xD800; // the last pair's low half, now a high one
    EXPECT_EQ(encode(WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), 0).error,
              ERROR_NO_UNICODE_TRANSLATION);
    for (const int length : {-1, -2, INT_MIN}) {
        EXPECT_EQ(encode(WC_ERR_INVALID_CHARS, u"AB", length, 0).answer, 3) << length;
    }
}

} // namespace
