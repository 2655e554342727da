// The POSIX MultiByteToWideChar against the Unicode definition of well-formed
// UTF-8, as the survey's named cases and the recogniser of Table 3-7 give it,
// and the Windows contract around it. Leaks of converter state show up under
// the sanitizer build's leak checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "platform.h"
#include "well_formed_utf8.h"

using namespace std::string_literals;

namespace {

// Asks MultiByteToWideChar for strict UTF-8 conversion and holds its return value, its last error
// and the units it writes to an expected outcome. That outcome comes from the survey's cases, from
// the recogniser run over generated byte sequences, or from literal tables whose rows feed the
// parameterised suites. Where the last error is checked, it is set to zero just before the call,
// so a value left by an earlier call cannot pass for this one's. A null buffer with zero capacity
// asks only for the count of units.
int measure(const char *bytes, int length)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
}

// A count of zero or less gives an empty string. The long row of CONVERTED uses it for 100 copies
// of a four-byte sequence, 400 bytes.
std::string repeated(const std::string &bytes, int times)
{
    std::string result;
    for (int n = 0; n < times; ++n) {
        result += bytes;
    }
    return result;
}

// The named cases the survey asks (src/conformance_cases.h), each as Unicode requires.
struct NamedCase {
    // Held by value because name_of builds it at run time; the other tables can point at literals.
    std::string name;
    // Points into conformance::CASES, so it stays good only as long as that table does.
    const conformance::Case *c;
};

// A long text's start as a count of its bytes.
std::string name_of(const conformance::Case &c)
{
    std::ostringstream start;
    // A count of zero means that nothing is repeated ahead of the case's own bytes, so the name
    // gets no prefix.
    if (c.before->count != 0) {
        start << '_' << c.before->count << "_times"
              << name_of_case<char>("", "", c.before->bytes, c.before->bytes.size(), 0, 0)
              << "_then";
    }
    // bytes_read takes in the repeated start, which is already in the name, so it is taken off
    // here. With 3 repeats of 2 bytes and 7 bytes read, 1 byte is the case's own. The bytes read
    // must cover the whole start, or the subtraction fails.
    const std::size_t own = conformance::bytes_read(c) - c.before->count * c.before->bytes.size();
    return name_of_case<char>(c.group, start.str(), c.bytes, own, c.length, c.capacity);
}

std::vector<NamedCase> named_cases()
{
    std::vector<NamedCase> cases;
    // Bound by reference because the address is kept: the address of a loop copy would dangle
    // after each pass.
    for (const conformance::Case &c : conformance::CASES) {
        cases.push_back({name_of(c), &c});
    }
    return cases;
}

class NamedCases : public testing::TestWithParam<NamedCase> {};

// Each case asked as the survey asks it (conformance::call_for): measured, then
// converted; a refusal says why, and a success leaves the last error as it was.
TEST_P(NamedCases, MeasuredAndConvertedAsUnicodeRequires)
{
    const conformance::Case &c = *GetParam().c;
    // UTF-8 never gives more UTF-16 units than it has bytes, so the byte count bounds both
    // vectors. The extra element keeps data() on real storage even for a case of no bytes.
    std::vector<unsigned char> bytes(conformance::size_of(c) + 1);
    std::vector<char16_t> units(conformance::size_of(c) + 1);
    // make returns the count of units it produced. Cutting the vector to it lets units.size()
    // serve as the expected answer and lets the whole vector be compared below.
    units.resize(conformance::make(c, bytes.data(), units.data()));
    const conformance::Call call = conformance::call_for(c, bytes.data(), units.size());
    // The expected outcome, taken from the case and not from the layer, so a wrong answer from the
    // layer cannot alter which steps are asked.
    const utf8::Reading required = {c.units.has_value(), units.size()};

    conformance::for_each_step(call, required, [&](const conformance::Step &step) {
        // A new buffer for each step, so units written by one step cannot satisfy the comparison
        // of the next.
        std::vector<char16_t> buffer(step.capacity);
        SetLastError(0);
        const int answer = MultiByteToWideChar(
            CP_UTF8, step.flags, reinterpret_cast<const char *>(step.bytes), step.length,
            step.capacity == 0 ? nullptr : buffer.data(), static_cast<int>(step.capacity));
        // Taken at once, before the checks run code of their own that might change it.
        const std::uint32_t error = GetLastError();
        SCOPED_TRACE(step.capacity == 0 ? "measured" : "converted");
        // Tested before the capacity, so ill-formed input must be reported as such even when the
        // buffer is too short as well.
        if (!c.units) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(error, ERROR_NO_UNICODE_TRANSLATION);
        } else if (step.capacity != 0 && step.capacity < units.size()) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(error, ERROR_INSUFFICIENT_BUFFER);
        } else {
            EXPECT_EQ(answer, static_cast<int>(units.size()));
            EXPECT_EQ(error, 0U);
            if (step.capacity != 0) {
                // Vectors compare by length too, so this holds only if the converting step's
                // capacity is exactly the number of units.
                EXPECT_EQ(buffer, units);
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Survey, NamedCases, testing::ValuesIn(named_cases()), NameOfCase());

// Against the recogniser of Table 3-7 (src/well_formed_utf8.h): every byte
// after every sequence that leaves it waiting for more, so every transition
// from every state, and every value each row decodes to at its ends.
void expect_as_the_recogniser_reads(const unsigned char *bytes, std::size_t size)
{
    // Four units are enough because the callers pass at most four bytes, and no byte gives more
    // than one unit.
    char16_t required[4];
    const utf8::Reading reading = utf8::read(bytes, size, required);
    char16_t converted[4] = {};
    const int result =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char *>(bytes),
                            static_cast<int>(size), converted, 4);
    // The callers pass at least one byte, so a well-formed reading has at least one unit and an
    // answer of 0 can only mean refusal. A failed ASSERT leaves this helper alone: the callers'
    // loops go on to the next sequence.
    if (!reading.well_formed) {
        ASSERT_EQ(result, 0) << testing::PrintToString(std::vector<int>(bytes, bytes + size));
        return;
    }
    // The count is settled before the units are compared. F0 90 80 80, for example, must answer 2
    // and then match D800 DC00.
    ASSERT_EQ(result, static_cast<int>(reading.units))
        << testing::PrintToString(std::vector<int>(bytes, bytes + size));
    for (std::size_t n = 0; n < reading.units; ++n) {
        ASSERT_EQ(converted[n], required[n]);
    }
}

bool leaves_waiting(const std::vector<unsigned char> &bytes)
{
    utf8::Recogniser recogniser;
    // The recogniser is captured by reference so that its state carries from byte to byte even if
    // the algorithm copies the lambda. A completed sequence is not waiting either: C3 A9 gives
    // false at its second byte, as E0 80 does for being ill-formed.
    return std::all_of(bytes.begin(), bytes.end(), [&recogniser](unsigned char byte) {
        return recogniser.read(byte) == utf8::Recogniser::Step::pending;
    });
}

// The byte strings of two bytes, and of three with one of `thirds` last, that
// leave the recogniser waiting for more.
std::vector<std::vector<unsigned char>> pending_prefixes(std::size_t length,
                                                         const std::vector<unsigned> &thirds)
{
    std::vector<std::vector<unsigned char>> prefixes;
    // Lower bytes can be left out: 00 to 7F are complete alone and 80 to BF cannot lead. Leads
    // from C0 up that are never valid are tried and dropped by leaves_waiting.
    for (unsigned lead = 0xC0; lead <= 0xFF; ++lead) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            std::vector<unsigned char> prefix = {static_cast<unsigned char>(lead),
                                                 static_cast<unsigned char>(second)};
            // For length 2 this loops over an empty vector, so `thirds` plays no part and the
            // check after the loop decides.
            for (const unsigned third : length == 3 ? thirds : std::vector<unsigned>{}) {
                // Drops the third byte of the previous pass. F0 90 80 is kept as still waiting,
                // while E1 80 80 is already complete and is left out.
                prefix.resize(2);
                prefix.push_back(static_cast<unsigned char>(third));
                if (leaves_waiting(prefix)) {
                    prefixes.push_back(prefix);
                }
            }
            if (length == 2 && leaves_waiting(prefix)) {
                prefixes.push_back(prefix);
            }
        }
    }
    return prefixes;
}

TEST(AgainstTheRecogniser, EverySequenceOfOneAndTwoBytes)
{
    // 256 single bytes and 65,536 pairs. The pairs also cover a second byte that follows a
    // complete character or a byte that cannot lead.
    for (unsigned first = 0; first <= 0xFF; ++first) {
        const unsigned char one[] = {static_cast<unsigned char>(first)};
        expect_as_the_recogniser_reads(one, 1);
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const unsigned char two[] = {one[0], static_cast<unsigned char>(second)};
            expect_as_the_recogniser_reads(two, 2);
        }
    }
}

TEST(AgainstTheRecogniser, EveryByteAfterEachPendingPrefixOfTwoAndThreeBytes)
{
    // The third bytes of four-byte prefixes: each end of the continuation
    // range and of the restricted ranges within it.
    for (const std::size_t length : {std::size_t{2}, std::size_t{3}}) {
        const auto prefixes = pending_prefixes(length, {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF});
        // Without this an empty list would let the test pass with nothing compared.
        ASSERT_FALSE(prefixes.empty());
        for (const std::vector<unsigned char> &prefix : prefixes) {
            for (unsigned last = 0; last <= 0xFF; ++last) {
                std::vector<unsigned char> bytes = prefix;
                bytes.push_back(static_cast<unsigned char>(last));
                expect_as_the_recogniser_reads(bytes.data(), bytes.size());
            }
        }
    }
}

// What the layer reads of the input: lengths, and zero bytes.
struct Measured {
    const char *name;
    // A std::string can hold zero bytes, given the s suffix on the literal; without it,
    // construction would stop at the first zero.
    std::string bytes;
    int length; // -1: up to and including the first zero byte
    int units;
};

// Lengths of -1 are taken up to the terminator that std::string keeps after its bytes.
const std::vector<Measured> MEASURED = {
    {"terminator_counts", "A", -1, 2},
    {"terminator_alone", "", -1, 1},
    {"zero_byte_by_length", "\0"s, 1, 1},
    {"zero_bytes_inside_by_length", "A\0B\0"s, 4, 4},
    {"minus_one_stops_at_first_zero", "A\0B\0"s, -1, 2},
    {"length_shorter_than_text", "ABC", 2, 2},
    {"length_minus_two_reads_to_terminator", "AB", -2, 3},
    {"length_most_negative_reads_to_terminator", "AB", INT_MIN, 3},
};

class Measures : public testing::TestWithParam<Measured> {};

TEST_P(Measures, ReadsTheLengthAsWindowsDoes)
{
    // "AB" with length -2 gives 3, its two letters and the terminator, just as -1 would. "A\0B\0"
    // gives 4 by its length, but 2 when read to the first zero.
    EXPECT_EQ(measure(GetParam().bytes.c_str(), GetParam().length), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Measures, testing::ValuesIn(MEASURED), NameOfCase());

struct Converted {
    const char *name;
    std::string bytes;
    int length;
    int capacity;
    std::vector<char16_t> units; // empty: refused
    std::uint32_t error;         // the last error, when refused
};

// Rows lie on both sides of a full buffer. A and U+10000 take 1 + 2 = 3 units, so capacity 3
// succeeds and 2 is refused. With length -1 the terminator needs room too: "AB" takes 3 units and
// does not fit in 2.
const std::vector<Converted> CONVERTED = {
    {"exact_buffer", "A\xF0\x90\x80\x80", 5, 3, {u'A', 0xD800, 0xDC00}, 0},
    {"last_scalar_as_pair", "\xF4\x8F\xBF\xBF", 4, 2, {0xDBFF, 0xDFFF}, 0},
    {"terminator_converted", "\xE3\x81\x82", -1, 2, {0x3042, 0}, 0},
    {"roomy_buffer", "AB", 2, 8, {u'A', u'B'}, 0},
    {"long_text_crosses_chunks", repeated("\xF0\x9F\x98\x80", 100), 400, 200,
     [] {
         // Each F0 9F 98 80 is U+1F600, the pair D83D DE00, so 100 of them fill the capacity of
         // 200 exactly.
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
    const char16_t untouched = 0xFFFE;
    // One element more than the capacity told to the call, filled with a value that no row
    // expects, so that a write past the end shows.
    std::vector<char16_t> buffer(static_cast<std::size_t>(c.capacity) + 1, untouched);

    SetLastError(0);
    const int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.c_str(), c.length,
                                           buffer.data(), c.capacity);

    EXPECT_EQ(GetLastError(), c.error);
    // An ASSERT, because the next line uses the result as an offset into the buffer. A refused row
    // has no units, so it must answer 0.
    ASSERT_EQ(result, static_cast<int>(c.units.size()));
    EXPECT_EQ(std::vector<char16_t>(buffer.begin(), buffer.begin() + result), c.units);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.capacity)], untouched);
}

INSTANTIATE_TEST_SUITE_P(Utf8, IntoBuffer, testing::ValuesIn(CONVERTED), NameOfCase());

struct Request {
    const char *name;
    unsigned int code_page;
    std::uint32_t flags;
    const char *input;
    int length;
    // Says whether the test passes its own array or null; the static table cannot point at a local
    // array.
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
    SetLastError(0);
    // Every refusal answers 0, so only the last error tells a bad flag from a bad parameter.
    EXPECT_EQ(MultiByteToWideChar(r.code_page, r.flags, r.input, r.length,
                                  r.with_buffer ? buffer : nullptr, r.capacity),
              0);
    EXPECT_EQ(GetLastError(), r.error);
}

// GoogleTest runs this as suite Refuses and the parameterised tests as Requests/Refuses, so the
// shared name does not clash.
TEST(Refuses, InputAndOutputInTheSameBuffer)
{
    // One byte of input and room for four units would be served from separate buffers, so the
    // overlap is the only ground for refusal.
    char16_t buffer[4] = {u'A', 0, 0, 0};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                  reinterpret_cast<const char *>(buffer), 1, buffer, 4),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refuses, testing::ValuesIn(NOT_SERVED), NameOfCase());

TEST(Served, BufferWithZeroCapacityOnlyMeasures)
{
    // "AB" needs two units and the array has one, so the answer must come from counting, with the
    // x left in place.
    char16_t buffer[1] = {u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "AB", 2, buffer, 0), 2);
    EXPECT_EQ(buffer[0], u'x');
}

} // namespace
