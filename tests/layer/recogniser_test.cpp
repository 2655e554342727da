// The recognisers of Table 3-7 (src/well_formed_utf8.h) and of D91
// (src/well_formed_utf16.h), each held to the survey's named cases, to every
// scalar value, and to where it says a sequence fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "conformance_encoding_cases.h"
#include "well_formed_utf16.h"
#include "well_formed_utf8.h"

namespace {

// Feeds sequences to utf8::read and utf16::read and compares the verdict, the converted output and
// the failure positions with what is expected. The exhaustive tests walk the code point ranges of
// TABLE_3_7, and the tests of row coverage show that those ranges leave out no scalar value. The
// UTF-16 round trip relies on utf8::read to check the bytes it gets, so a failure there can come
// from either recogniser. The tests share only constant tables and can run in any order.
TEST(Recogniser, ReadsEveryNamedCaseAsItsTableSays)
{
    for (const conformance::Case &c : conformance::CASES) {
        std::vector<unsigned char> bytes(conformance::size_of(c) + 1);
        std::vector<char16_t> units(conformance::size_of(c) + 1);
        units.resize(conformance::make(c, bytes.data(), units.data()));
        // One unit for each byte is the most that UTF-8 can give, so this is room enough for any
        // reading.
        std::vector<char16_t> read(bytes.size());

        const utf8::Reading reading =
            utf8::read(bytes.data(), conformance::bytes_read(c), read.data());

        const std::string name =
            std::string(c.group) + " case of " + std::to_string(conformance::size_of(c)) + " bytes";
        // Being an ASSERT in the test's own loop, this ends the whole test at the first case that
        // disagrees; the message names that case.
        ASSERT_EQ(reading.well_formed, c.units.has_value()) << name;
        if (reading.well_formed) {
            // Cut to the units actually read, since comparing vectors also compares their lengths.
            read.resize(reading.units);
            EXPECT_EQ(read, units) << name;
        }
    }
}

TEST(Recogniser, ReadsEveryScalarValueEncodedBackAsItsUtf16)
{
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        // The end is included, and a char32_t has room to step past 10FFFF, so the loop ends. Over
        // all rows this makes 1,112,064 values: 110000 hex less the 2,048 surrogates.
        for (char32_t value = row.first_code_point; value <= row.last_code_point; ++value) {
            unsigned char bytes[4];
            const std::size_t size = utf8::encode(value, bytes);
            char16_t expected[2];
            // The expected units come straight from the value, not from its bytes. U+10000 is
            // encoded as F0 90 80 80 and must read back as D800 DC00.
            const std::size_t units = utf8::to_utf16(value, expected);
            char16_t read[2];

            const utf8::Reading reading = utf8::read(bytes, size, read);

            ASSERT_EQ(size, row.length) << std::hex << static_cast<unsigned>(value);
            ASSERT_TRUE(reading.well_formed) << std::hex << static_cast<unsigned>(value);
            // Checked before the contents, because the comparison below looks at `units` elements
            // of `read`, and those are filled only if the counts agree.
            ASSERT_EQ(reading.units, units) << std::hex << static_cast<unsigned>(value);
            ASSERT_EQ(std::vector<char16_t>(read, read + units),
                      std::vector<char16_t>(expected, expected + units))
                << std::hex << static_cast<unsigned>(value);
        }
    }
}

TEST(Recogniser, RowsCoverEveryScalarValueOnceWithDisjointLeadBytes)
{
    char32_t next = 0;
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        // Each row must begin where the last one ended, which rules out gaps, overlaps and rows
        // out of order. The one jump allowed is over the surrogates: after a row ending at D7FF,
        // next is D800 and the following row must begin at E000.
        EXPECT_EQ(row.first_code_point, next == 0xD800 ? 0xE000 : next);
        next = row.last_code_point + 1;
    }
    // One past the last scalar value, 10FFFF, so the final row must reach the end of the code
    // space.
    EXPECT_EQ(next, 0x110000U);
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        int rows = 0;
        for (const utf8::Row &row : utf8::TABLE_3_7) {
            rows += row.bytes[0].holds(static_cast<unsigned char>(byte)) ? 1 : 0;
        }
        // At most one and not exactly one: continuation bytes such as 80, and bytes such as C0 and
        // FF, begin no row.
        EXPECT_LE(rows, 1) << byte;
    }
}

struct Failure {
    const char *name;
    std::vector<unsigned char> bytes;
    // Index of the byte that cannot continue the sequence, or the length of the input when it ends
    // too soon: 41 F0 90 fails at 3.
    std::size_t ill_formed_at;
    // Index of the byte that began the failing sequence. In 41 E0 80 80, E0 at 1 begins it and 80
    // at 2 breaks it, since E0 needs A0 to BF next.
    std::size_t sequence_at;
};

const Failure FAILURES[] = {
    {"stray_continuation", {0x41, 0x80}, 1, 1},
    {"restricted_second_byte", {0x41, 0xE0, 0x80, 0x80}, 2, 1},
    {"cut_short_by_the_end", {0x41, 0xF0, 0x90}, 3, 1},
    {"cut_short_by_a_letter", {0xE1, 0x80, 0x41}, 2, 0},
    {"never_a_lead", {0xC0, 0xAF}, 0, 0},
};

class RecogniserFailure : public testing::TestWithParam<Failure> {};

TEST_P(RecogniserFailure, SaysWhereTheSequenceBeganAndWhereItFailed)
{
    // No output array is passed, as only the verdict and the positions are wanted.
    const utf8::Reading reading = utf8::read(GetParam().bytes.data(), GetParam().bytes.size());

    EXPECT_FALSE(reading.well_formed);
    EXPECT_EQ(reading.ill_formed_at, GetParam().ill_formed_at);
    EXPECT_EQ(reading.sequence_at, GetParam().sequence_at);
}

INSTANTIATE_TEST_SUITE_P(Utf8, RecogniserFailure, testing::ValuesIn(FAILURES), NameOfCase());

TEST(Utf16Recogniser, ReadsEveryNamedEncodingCaseAsItsTableSays)
{
    for (const conformance::EncodingCase &c : conformance::ENCODING_CASES) {
        // A UTF-16 unit takes at most three bytes of UTF-8, so 64 bytes are sure to hold 21 units.
        // A longer case in the table would need a larger array.
        unsigned char bytes[64];
        const utf16::Reading reading =
            utf16::read(c.units.data(), conformance::units_read(c), bytes);

        ASSERT_EQ(reading.well_formed, c.bytes.has_value()) << c.group;
        if (reading.well_formed) {
            // The expected bytes may be dereferenced here because the ASSERT above has tied their
            // presence to a well-formed reading.
            EXPECT_EQ(std::string(bytes, bytes + reading.bytes), *c.bytes) << c.group;
        }
    }
}

// Each scalar value's UTF-16 is read as the bytes that Table 3-7's recogniser
// reads back as the same units, in the row's length.
TEST(Utf16Recogniser, ReadsEveryScalarValueAsTheUtf8ThatReadsBackAsIt)
{
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        for (char32_t value = row.first_code_point; value <= row.last_code_point; ++value) {
            char16_t units[2];
            const std::size_t size = utf8::to_utf16(value, units);
            unsigned char bytes[4];
            char16_t read_back[2];

            const utf16::Reading reading = utf16::read(units, size, bytes);

            ASSERT_TRUE(reading.well_formed) << std::hex << static_cast<unsigned>(value);
            // The row's length is the number of UTF-8 bytes its values take, so this checks the
            // size apart from the contents.
            ASSERT_EQ(reading.bytes, row.length) << std::hex << static_cast<unsigned>(value);
            // Closes the circle: 20AC is read as E2 82 AC, which must read back as 20AC.
            const utf8::Reading back = utf8::read(bytes, reading.bytes, read_back);
            ASSERT_TRUE(back.well_formed) << std::hex << static_cast<unsigned>(value);
            ASSERT_EQ(std::vector<char16_t>(read_back, read_back + back.units),
                      std::vector<char16_t>(units, units + size))
                << std::hex << static_cast<unsigned>(value);
        }
    }
}

TEST(Utf16Recogniser, RowsCoverEveryScalarValueOnceWithDisjointFirstUnits)
{
    char32_t next = 0;
    for (const utf16::Row &row : utf16::WELL_FORMED_UTF16) {
        EXPECT_EQ(row.first_code_point, next == 0xD800 ? 0xE000 : next);
        next = row.last_code_point + 1;
    }
    EXPECT_EQ(next, 0x110000U);
    // Counted in a char32_t because a char16_t would wrap from FFFF to 0 and the loop would never
    // end.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        int rows = 0;
        for (const utf16::Row &row : utf16::WELL_FORMED_UTF16) {
            rows += row.units[0].holds(static_cast<char16_t>(unit)) ? 1 : 0;
        }
        // Low surrogates can only come second, so they begin no row. Every other unit, high
        // surrogates included, must begin exactly one.
        EXPECT_EQ(rows, unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 1)
            << std::hex << static_cast<unsigned>(unit);
    }
}

struct Utf16Failure {
    const char *name;
    std::u16string units;
    // Both positions count UTF-16 units, not bytes.
    std::size_t ill_formed_at;
    std::size_t sequence_at;
};

// In high_before_high, D800 at 1 needs a low surrogate and meets DBFF at 2, so it fails there,
// although DBFF DC00 would be a pair by itself. A low surrogate that comes first fails where it
// stands, so both positions are the same.
const Utf16Failure UTF16_FAILURES[] = {
    {"lone_low", {u'A', 0xDC00}, 1, 1},
    {"reversed_pair", {u'A', 0xDC00, 0xD800}, 1, 1},
    {"high_before_high", {u'A', 0xD800, 0xDBFF, 0xDC00}, 2, 1},
    {"high_before_a_letter", {0xD800, u'A'}, 1, 0},
    {"high_cut_short_by_the_end", {u'A', 0xDBFF}, 2, 1},
};

class Utf16RecogniserFailure : public testing::TestWithParam<Utf16Failure> {};

TEST_P(Utf16RecogniserFailure, SaysWhereTheSequenceBeganAndWhereItFailed)
{
    const utf16::Reading reading = utf16::read(GetParam().units.data(), GetParam().units.size());

    EXPECT_FALSE(reading.well_formed);
    EXPECT_EQ(reading.ill_formed_at, GetParam().ill_formed_at);
    EXPECT_EQ(reading.sequence_at, GetParam().sequence_at);
}

INSTANTIATE_TEST_SUITE_P(Utf16, Utf16RecogniserFailure, testing::ValuesIn(UTF16_FAILURES),
                         NameOfCase());

} // namespace
