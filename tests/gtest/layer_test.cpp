// The POSIX MultiByteToWideChar against the Unicode definition of well-formed
// UTF-8 and the Windows contract around it. Leaks of converter state show up
// under the sanitizer build's leak checker.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "case_names.h"
#include "platform.h"

using namespace std::string_literals;

namespace {

// Passes a null buffer with capacity 0, which asks only for the number of UTF-16 units and writes
// nothing. The length goes through unchanged, so a negative one relies on the zero byte that
// c_str() guarantees after the text, and a positive one must stay within the bytes of the row.
int measure(const std::string &bytes, int length)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.c_str(), length, nullptr, 0);
}

// Appends whole strings, so zero bytes inside them survive; a count of zero or less gives an empty
// string. Three bytes repeated 1000 times make the 3000 that the long row passes as its length.
std::string repeated(const std::string &bytes, int times)
{
    std::string result;
    for (int n = 0; n < times; ++n) {
        result += bytes;
    }
    return result;
}

// One row of the measuring test. Zero units can stand for a refusal because no accepted row yields
// zero: even an empty text read to its terminator counts 1, and a length of zero is itself
// refused.
struct Measured {
    const char *name;
    // Rows with zero bytes inside need the s suffix on their literal. Built from a plain literal,
    // "A\0B\0" would end at its first zero and hold one byte instead of four.
    std::string bytes;
    int length; // -1: up to and including the first zero byte
    int units;  // 0: refused
};

// Lengths of -1 are taken up to the terminator that std::string keeps after its bytes.
const std::vector<Measured> MEASURED = {
    {"ascii", "A", 1, 1},
    {"terminator_counts", "A", -1, 2},
    {"terminator_alone", "", -1, 1},
    {"zero_byte_by_length", "\0"s, 1, 1},
    {"zero_bytes_inside_by_length", "A\0B\0"s, 4, 4},
    {"minus_one_stops_at_first_zero", "A\0B\0"s, -1, 2},
    {"length_shorter_than_text", "ABC", 2, 2},
    {"length_minus_two_reads_to_terminator", "AB", -2, 3},
    {"length_most_negative_reads_to_terminator", "AB", INT_MIN, 3},
    {"last_one_byte_U007F", "\x7F", 1, 1},
    {"first_two_byte_U0080", "\xC2\x80", 2, 1},
    {"last_two_byte_U07FF", "\xDF\xBF", 2, 1},
    {"first_three_byte_U0800", "\xE0\xA0\x80", 3, 1},
    {"below_surrogates_UD7FF", "\xED\x9F\xBF", 3, 1},
    {"above_surrogates_UE000", "\xEE\x80\x80", 3, 1},
    {"byte_order_mark_kept", "\xEF\xBB\xBF", 3, 1},
    {"noncharacter_UFFFF", "\xEF\xBF\xBF", 3, 1},
    {"supplementary_counts_two_U10000", "\xF0\x90\x80\x80", 4, 2},
    {"last_scalar_U10FFFF", "\xF4\x8F\xBF\xBF", 4, 2},
    {"hiragana_with_terminator", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", -1, 4},
    {"long_text", repeated("\xE3\x81\x82", 1000), 3000, 1000},
    {"long_supplementary_text", repeated("\xF0\x9F\x98\x80", 300), 1200, 600},

    {"the_shift_jis_sample", "\x82\xA0\x82\xA2\x82\xA4", -1, 0},
    {"the_shift_jis_sample_without_terminator", "\x82\xA0\x82\xA2\x82\xA4", 6, 0},
    {"lone_continuation_80", "\x80", 1, 0},
    {"lone_continuation_BF", "\xBF", 1, 0},
    {"continuation_after_ascii", "A\x80", 2, 0},
    {"extra_continuation", "\xC2\x80\x80", 3, 0},
    {"lead_C0_overlong_zero", "\xC0\x80", 2, 0},
    {"lead_C1_overlong", "\xC1\xBF", 2, 0},
    {"overlong_three_byte", "\xE0\x9F\xBF", 3, 0},
    {"overlong_four_byte", "\xF0\x8F\xBF\xBF", 4, 0},
    {"first_surrogate_UD800", "\xED\xA0\x80", 3, 0},
    {"last_surrogate_UDFFF", "\xED\xBF\xBF", 3, 0},
    {"surrogate_pair_as_cesu8", "\xED\xA0\xBD\xED\xB8\x80", 6, 0},
    {"past_U10FFFF", "\xF4\x90\x80\x80", 4, 0},
    {"lead_F5", "\xF5\x80\x80\x80", 4, 0},
    {"five_byte_form", "\xF8\x88\x80\x80\x80", 5, 0},
    {"six_byte_form", "\xFC\x84\x80\x80\x80\x80", 6, 0},
    {"lead_FE", "\xFE", 1, 0},
    {"lead_FF", "\xFF", 1, 0},
    {"cut_short_two_byte", "\xC2", 1, 0},
    {"cut_short_three_byte", "\xE3\x81", 2, 0},
    {"cut_short_four_byte", "\xF0\x90\x80", 3, 0},
    {"cut_short_by_length", "\xE3\x81\x82", 2, 0},
    {"cut_short_by_terminator", "\xE3\x81", -1, 0},
    {"cut_short_then_ascii", "\xE3\x81\x41", 3, 0},
    {"ill_formed_after_long_text", repeated("\xE3\x81\x82", 1000) + "\x80", 3001, 0},
    {"ill_formed_past_the_length_is_not_read", "AB\x80", 2, 2},
};

class Measures : public testing::TestWithParam<Measured> {};

TEST_P(Measures, CountsUtf16UnitsOfWellFormedUtf8Only)
{
    // A success is expected to leave the last error alone, so a value left by an earlier call
    // would fail the check below.
    SetLastError(0);
    EXPECT_EQ(measure(GetParam().bytes, GetParam().length), GetParam().units);
    // A refusal says why; a success leaves the last error as it was.
    EXPECT_EQ(GetLastError(), GetParam().units == 0 ? ERROR_NO_UNICODE_TRANSLATION : 0U);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Measures, testing::ValuesIn(MEASURED), NameOfCase());

struct Converted {
    const char *name;
    std::string bytes;
    int length;
    // Counted in char16_t units, not bytes: "A" and U+10000 take 5 bytes of input but 3 units of
    // room, one for the letter and two for the surrogate pair.
    int capacity;
    std::vector<char16_t> units; // empty: refused
    std::uint32_t error;         // the last error, when refused
};

const std::vector<Converted> CONVERTED = {
    {"exact_buffer", "A\xF0\x90\x80\x80", 5, 3, {u'A', 0xD800, 0xDC00}, 0},
    {"last_scalar_as_pair", "\xF4\x8F\xBF\xBF", 4, 2, {0xDBFF, 0xDFFF}, 0},
    {"terminator_converted", "\xE3\x81\x82", -1, 2, {0x3042, 0}, 0},
    {"roomy_buffer", "AB", 2, 8, {u'A', u'B'}, 0},
    {"long_text_crosses_chunks", repeated("\xF0\x9F\x98\x80", 100), 400, 200,
     [] {
         // The expected units are the same pair 100 times. U+1F600 less 0x10000 is 0xF600; its
         // upper ten bits, 0x3D, added to 0xD800 give 0xD83D, and its lower ten, 0x200, added to
         // 0xDC00 give 0xDE00. So 400 bytes become 200 units.
         std::vector<char16_t> pairs;
         for (int n = 0; n < 100; ++n) {
             pairs.insert(pairs.end(), {0xD83D, 0xDE00});
         }
         return pairs;
     }(),
     0},
    {"one_unit_short", "A\xF0\x90\x80\x80", 5, 2, {}, ERROR_INSUFFICIENT_BUFFER},
    {"no_room_for_the_second_half", "\xF0\x90\x80\x80", 4, 1, {}, ERROR_INSUFFICIENT_BUFFER},
    {"no_room_for_the_terminator", "AB", -1, 2, {}, ERROR_INSUFFICIENT_BUFFER},
    {"ill_formed_into_a_buffer", "A\x80", 2, 8, {}, ERROR_NO_UNICODE_TRANSLATION},
};

class IntoBuffer : public testing::TestWithParam<Converted> {};

TEST_P(IntoBuffer, WritesTheUnitsAndNothingPastThem)
{
    const Converted &c = GetParam();
    // A value that no row expects as output, so a write over it shows.
    const char16_t untouched = 0xFFFE;
    // One element more than the call is told of: it stands guard just past the capacity.
    std::vector<char16_t> buffer(static_cast<std::size_t>(c.capacity) + 1, untouched);

    SetLastError(0);
    const int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.c_str(), c.length,
                                           buffer.data(), c.capacity);

    EXPECT_EQ(GetLastError(), c.error);
    // This has to stop the test on a mismatch, because the result is used as an iterator offset
    // next. A refused row has no units, so 0 is expected of it.
    ASSERT_EQ(result, static_cast<int>(c.units.size()));
    EXPECT_EQ(std::vector<char16_t>(buffer.begin(), buffer.begin() + result), c.units);
    // With a capacity of 3 this is index 3, the first unit the call may not touch. It is checked
    // for refused rows too, where the text did not fit or was ill-formed.
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.capacity)], untouched);
}

INSTANTIATE_TEST_SUITE_P(Utf8, IntoBuffer, testing::ValuesIn(CONVERTED), NameOfCase());

struct Request {
    const char *name;
    unsigned int code_page;
    std::uint32_t flags;
    // A plain pointer rather than a std::string, so that a row can pass null.
    const char *input;
    int length;
    // Kept apart from the capacity so that a row can pair a null buffer with a capacity of 4, or a
    // real buffer with -1.
    bool with_buffer;
    int capacity;
    std::uint32_t error;
};

// Each differs from a request that is served in one respect.
const Request NOT_SERVED[] = {
    {"code_page_shift_jis", 932, MB_ERR_INVALID_CHARS, "A", 1, false, 0, ERROR_INVALID_PARAMETER},
    {"code_page_ansi", 0, MB_ERR_INVALID_CHARS, "A", 1, false, 0, ERROR_INVALID_PARAMETER},
    {"code_page_utf7", 65000, MB_ERR_INVALID_CHARS, "A", 1, false, 0, ERROR_INVALID_PARAMETER},
    {"lenient_flags", CP_UTF8, 0, "A", 1, false, 0, ERROR_INVALID_FLAGS},
    {"extra_flag", CP_UTF8, MB_ERR_INVALID_CHARS | 0x01, "A", 1, false, 0, ERROR_INVALID_FLAGS},
    {"null_input_to_terminator", CP_UTF8, MB_ERR_INVALID_CHARS, nullptr, -1, false, 0,
     ERROR_INVALID_PARAMETER},
    {"null_input_with_length", CP_UTF8, MB_ERR_INVALID_CHARS, nullptr, 1, false, 0,
     ERROR_INVALID_PARAMETER},
    {"length_zero", CP_UTF8, MB_ERR_INVALID_CHARS, "A", 0, false, 0, ERROR_INVALID_PARAMETER},
    {"negative_capacity", CP_UTF8, MB_ERR_INVALID_CHARS, "A", 1, true, -1, ERROR_INVALID_PARAMETER},
    {"capacity_without_buffer", CP_UTF8, MB_ERR_INVALID_CHARS, "A", 1, false, 4,
     ERROR_INVALID_PARAMETER},
};

class Refuses : public testing::TestWithParam<Request> {};

TEST_P(Refuses, RequestsItDoesNotServe)
{
    const Request &r = GetParam();
    char16_t buffer[4] = {};
    // Cleared so that the error checked below can only come from this call.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(r.code_page, r.flags, r.input, r.length,
                                  r.with_buffer ? buffer : nullptr, r.capacity),
              0);
    EXPECT_EQ(GetLastError(), r.error);
}

// Shares its name with the fixture above without using it: TEST derives from testing::Test, while
// the parameterised tests run under the suite name Requests/Refuses, so GoogleTest sees two
// separate suites.
TEST(Refuses, InputAndOutputInTheSameBuffer)
{
    char16_t buffer[4] = {u'A', 0, 0, 0};
    SetLastError(0);
    // On a little-endian machine the first byte of the buffer is 'A', so one byte of valid text is
    // read with ample room for its unit. What is left to refuse is that input and output start at
    // the same address.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                  reinterpret_cast<const char *>(buffer), 1, buffer, 4),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refuses, testing::ValuesIn(NOT_SERVED), NameOfCase());

// A capacity of 0 asks for the count even when a buffer is given; the reverse, a capacity without
// a buffer, is refused above. The 'x' must survive, as there is no room to write.
TEST(Served, BufferWithZeroCapacityOnlyMeasures)
{
    char16_t buffer[1] = {u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "AB", 2, buffer, 0), 2);
    EXPECT_EQ(buffer[0], u'x');
}

} // namespace
