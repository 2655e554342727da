// The survey's covering array, held to its promise over the calls the survey
// makes: every value of each dimension of a call, and every pair of values of
// any two dimensions that can stand together, occurs in some call, and each
// call is what its row says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conformance_asking.h"
#include "conformance_dimensions.h"
#include "conformance_families.h"

namespace {

using conformance::DIMENSION_COUNT;

using Values = std::vector<std::uint16_t>;

// Where the inputs are asked again: one view, for no platform is asked here.
conformance::PageEnd page_end()
{
    static std::vector<unsigned char> bytes(conformance::PAGE_END_SIZE);
    return {bytes.data(), bytes.data(), bytes.size()};
}

// Where what Unicode requires of the calls' inputs is made.
char16_t *units()
{
    static std::vector<char16_t> made(conformance::ARENA_SIZE);
    return made.data();
}

// Keeps each call's row, having checked that the call is what the row says.
template <class Dimensions = conformance::DecodingDimensions>
class Recorder final : public conformance::AskerOf<typename Dimensions::Direction> {
public:
    using Direction = typename Dimensions::Direction;
    using Call = conformance::CallOf<Direction>;

    explicit Recorder(const conformance::Arena &arena)
        : conformance::AskerOf<Direction>(
              page_end(), reinterpret_cast<typename Direction::Required *>(units())),
          arena_(arena)
    {
    }

    std::vector<Values> rows;

private:
    // Each row's call where it is made; its copy at the page end, as every input's.
    void ask_calls(std::span<const Call> calls, std::size_t, const typename Direction::Reading &,
                   conformance::InputVerdict &) override
    {
        for (const Call &call : calls) {
            if (call.read_only) {
                continue;
            }
            ASSERT_NE(call.dimensions, nullptr);
            rows.emplace_back(call.dimensions, call.dimensions + DIMENSION_COUNT);
            check(call, rows.back());
        }
    }

    void check(const Call &call, const Values &row) const
    {
        using namespace conformance;
        constexpr std::size_t unit = sizeof(typename Direction::Given);
        const auto *const start = reinterpret_cast<const unsigned char *>(call.input.bytes);
        const std::size_t address = row[ADDRESS];
        if (address < Dimensions::ENDS_BEFORE_UNREADABLE) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % RESIDUES, address * unit);
        } else if (address >= Dimensions::STARTS_AFTER_UNREADABLE) {
            EXPECT_EQ(start, arena_.unreadable_page() + PAGE +
                                 (address - Dimensions::STARTS_AFTER_UNREADABLE) * unit);
        } else {
            EXPECT_LE(start + call.input.size * unit, arena_.unreadable_page());
        }
        const LengthForm &form = Dimensions::LENGTH_FORMS[row[LENGTH_FORM]];
        EXPECT_EQ(call.input.to_terminator, form.to_terminator);
        if (form.to_terminator) {
            EXPECT_EQ(length_argument(call.input), form.negative_length);
            EXPECT_EQ(call.input.bytes[call.input.size - 1], 0);
        }
        // The content, after the letters of its offset and what stands before it.
        const auto &context = Dimensions::CONTEXTS[row[CONTEXT]];
        const auto content = Dimensions::content_of(row[CONTENT]);
        const std::size_t at = (context.byte_order_mark ? Dimensions::BYTE_ORDER_MARK.size : 0) +
                               position_of(row[POSITION]).offset + context.before.size;
        EXPECT_TRUE(std::equal(content.items, content.items + content.size, call.input.bytes + at));
        // The room the row names, after the measure (before it on a fresh thread).
        const Room room = Dimensions::ROOMS[row[ROOM]].room;
        EXPECT_TRUE(call.rooms[0] == room || call.rooms[call.room_count - 1] == room);
        EXPECT_EQ(call.output_offset, row[OUTPUT_OFFSET]);
        EXPECT_EQ(call.before, Dimensions::HISTORIES[row[HISTORY]].before);
        EXPECT_EQ(call.thread, Dimensions::HISTORIES[row[HISTORY]].thread);
    }

    const conformance::Arena &arena_;
};

// A value as a message names it: its dimension and number, and the name its
// table gives it, where it gives one.
template <class Dimensions = conformance::DecodingDimensions>
std::string named(std::size_t dimension, std::size_t value)
{
    using namespace conformance;
    const std::string_view row = dimension == CONTEXT       ? Dimensions::CONTEXTS[value].name
                                 : dimension == LENGTH_FORM ? Dimensions::LENGTH_FORMS[value].name
                                 : dimension == ROOM        ? Dimensions::ROOMS[value].name
                                 : dimension == HISTORY     ? Dimensions::HISTORIES[value].name
                                                            : "";
    const std::string number =
        std::string(DIMENSION_NAMES[dimension]) + " " + std::to_string(value);
    return row.empty() ? number : number + " (" + std::string(row) + ")";
}

// The pairs of values that can stand together and stand in no row, named.
template <class Dimensions = conformance::DecodingDimensions>
std::vector<std::string> missing_pairs(const std::vector<Values> &rows)
{
    using namespace conformance;
    std::vector<std::string> missing;
    for (std::size_t d = 0; d < DIMENSION_COUNT; ++d) {
        for (std::size_t e = d + 1; e < DIMENSION_COUNT; ++e) {
            std::set<std::pair<std::size_t, std::size_t>> seen;
            for (const Values &row : rows) {
                seen.emplace(row[d], row[e]);
            }
            for (std::size_t v = 0; v < Dimensions::VALUES[d]; ++v) {
                for (std::size_t u = 0; u < Dimensions::VALUES[e]; ++u) {
                    if (can_pair<Dimensions>(d, v, e, u) && seen.count({v, u}) == 0) {
                        missing.push_back(named<Dimensions>(d, v) + " with " +
                                          named<Dimensions>(e, u));
                    }
                }
            }
        }
    }
    return missing;
}

// The triples of values of any three of `dimensions` that can stand together
// and stand in no row, named.
std::vector<std::string> missing_triples(const std::vector<Values> &rows,
                                         const std::vector<std::size_t> &dimensions)
{
    using namespace conformance;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < dimensions.size(); ++i) {
        for (std::size_t j = i + 1; j < dimensions.size(); ++j) {
            for (std::size_t k = j + 1; k < dimensions.size(); ++k) {
                const std::size_t d = dimensions[i];
                const std::size_t e = dimensions[j];
                const std::size_t f = dimensions[k];
                std::set<std::tuple<std::size_t, std::size_t, std::size_t>> seen;
                for (const Values &row : rows) {
                    seen.emplace(row[d], row[e], row[f]);
                }
                for (std::size_t v = 0; v < VALUES[d]; ++v) {
                    for (std::size_t u = 0; u < VALUES[e]; ++u) {
                        for (std::size_t w = 0; w < VALUES[f]; ++w) {
                            const bool stands = can_pair(d, v, e, u) && can_pair(d, v, f, w) &&
                                                can_pair(e, u, f, w);
                            if (stands && seen.count({v, u, w}) == 0) {
                                missing.push_back(named(d, v) + " with " + named(e, u) + " with " +
                                                  named(f, w));
                            }
                        }
                    }
                }
            }
        }
    }
    return missing;
}

const std::vector<std::size_t>
    WHERE_MEMORY_FAULTS_LIVE(std::begin(conformance::WHERE_MEMORY_FAULTS_LIVE),
                             std::end(conformance::WHERE_MEMORY_FAULTS_LIVE));

std::vector<unsigned char> &storage()
{
    static std::vector<unsigned char> bytes(conformance::ARENA_STORAGE);
    return bytes;
}

TEST(Coverage, TheSurveyAsksEveryPairOfValuesOfAnyTwoDimensions)
{
    const conformance::Arena arena(storage().data());
    Recorder<> recorder(arena);

    conformance::every_pair_of_dimensions({}, arena, conformance::DEFAULT_SEED, recorder);

    const std::vector<std::string> missing = missing_pairs(recorder.rows);
    EXPECT_TRUE(missing.empty()) << missing.size() << " pairs never asked, the first "
                                 << missing.front();
}

TEST(Coverage, TheSurveyAsksEveryPairOfValuesOfAnyTwoDimensionsOfEncoding)
{
    using conformance::EncodingDimensions;
    const conformance::Arena arena(storage().data());
    Recorder<EncodingDimensions> recorder(arena);

    conformance::every_pair_of_dimensions<EncodingDimensions>({}, arena, conformance::DEFAULT_SEED,
                                                              recorder);

    const std::vector<std::string> missing = missing_pairs<EncodingDimensions>(recorder.rows);
    EXPECT_TRUE(missing.empty()) << missing.size() << " pairs never asked, the first "
                                 << missing.front();
}

TEST(Coverage, TheSurveyAsksEveryTripleWhereMemoryFaultsLive)
{
    const conformance::Arena arena(storage().data());
    Recorder<> recorder(arena);

    conformance::every_triple_where_memory_faults_live({}, arena, conformance::DEFAULT_SEED,
                                                       recorder);

    const std::vector<std::string> missing =
        missing_triples(recorder.rows, WHERE_MEMORY_FAULTS_LIVE);
    EXPECT_TRUE(missing.empty()) << missing.size() << " triples never asked, the first "
                                 << missing.front();
}

// The check above sees a triple left out: the rows without those of one
// address and one room miss their triples with every length form.
TEST(Coverage, ATripleLeftOutIsSeen)
{
    using namespace conformance;
    const Arena arena(storage().data());
    Recorder<> recorder(arena);
    every_triple_where_memory_faults_live({}, arena, DEFAULT_SEED, recorder);
    std::vector<Values> rows;
    for (const Values &row : recorder.rows) {
        if (row[ADDRESS] != ENDS_BEFORE_UNREADABLE || row[ROOM] != 0) {
            rows.push_back(row);
        }
    }

    const std::vector<std::string> missing = missing_triples(rows, WHERE_MEMORY_FAULTS_LIVE);

    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing.front(), named(ADDRESS, ENDS_BEFORE_UNREADABLE) + " with " +
                                   named(LENGTH_FORM, 0) + " with " + named(ROOM, 0));
}

// The check above sees a pair left out: an array made without one value of
// one dimension (the last, here) misses every pair of that value.
TEST(Coverage, APairLeftOutIsSeen)
{
    const conformance::Arena arena(storage().data());
    for (std::size_t dropped = 0; dropped < DIMENSION_COUNT; ++dropped) {
        std::size_t values[DIMENSION_COUNT];
        std::copy(std::begin(conformance::VALUES), std::end(conformance::VALUES), values);
        --values[dropped];
        const std::size_t count = covering::cover(
            values,
            [](std::size_t d, std::size_t v, std::size_t e, std::size_t u) {
                return conformance::can_pair(d, v, e, u);
            },
            arena.rows(), arena.pair_bits());
        std::vector<Values> rows;
        for (std::size_t n = 0; n < count; ++n) {
            rows.emplace_back(arena.rows()[n].values, arena.rows()[n].values + DIMENSION_COUNT);
        }

        const std::vector<std::string> missing = missing_pairs(rows);

        const std::string value = named(dropped, values[dropped]);
        ASSERT_FALSE(missing.empty()) << value;
        EXPECT_NE(missing.front().find(value), std::string::npos) << missing.front();
    }
}

// The survey's manual page, as its source has it, with "\-" read as "-" and
// its lines joined.
std::string manual_page()
{
    std::ifstream file(STRICT_UTF8_PROBE_MANUAL_PAGE);
    std::stringstream read;
    read << file.rdbuf();
    std::string page;
    for (std::size_t at = 0; at < read.str().size(); ++at) {
        const char c = read.str()[at];
        if (c == '\\' && read.str().compare(at, 2, "\\-") == 0) {
            continue;
        }
        page += c == '\n' ? ' ' : c;
    }
    return page;
}

// What the manual page lists of a dimension's values: after ".B DIMENSION"
// and "by name: ", each up to "; ", the last up to the full stop.
std::vector<std::string> listed(const std::string &page, const std::string &dimension)
{
    const std::size_t paragraph = page.find(".B " + dimension + " ");
    const std::size_t start = page.find("by name: ", paragraph);
    if (paragraph == std::string::npos || start == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find(". ", start);
    std::vector<std::string> names;
    std::string rest = page.substr(start + 9, end - start - 9);
    for (std::size_t next; (next = rest.find("; ")) != std::string::npos; rest.erase(0, next + 2)) {
        names.push_back(rest.substr(0, next));
    }
    names.push_back(rest);
    return names;
}

template <class Table> std::vector<std::string> names_of(const Table &table)
{
    std::vector<std::string> names;
    for (const auto &row : table) {
        names.emplace_back(row.name);
    }
    return names;
}

// The manual page names each value of the named dimensions as their tables
// do, in their order, and gives the numbers of the others, the count of the
// covering array's calls and the memory the survey needs, as the survey has them.
TEST(Coverage, TheManualPageSaysWhatTheTablesHold)
{
    using namespace conformance;
    const std::string page = manual_page();
    ASSERT_FALSE(page.empty()) << STRICT_UTF8_PROBE_MANUAL_PAGE;

    EXPECT_EQ(listed(page, "context"), names_of(CONTEXTS));
    EXPECT_EQ(listed(page, "length"), names_of(LENGTH_FORMS));
    EXPECT_EQ(listed(page, "room"), names_of(ROOMS));
    EXPECT_EQ(listed(page, "history"), names_of(HISTORIES));
    EXPECT_EQ(listed(page, "UTF-16 context"), names_of(UTF16_CONTEXTS));
    EXPECT_EQ(listed(page, "UTF-16 length"), names_of(ENCODING_LENGTH_FORMS));
    EXPECT_EQ(listed(page, "UTF-16 room"), names_of(ENCODING_ROOMS));
    EXPECT_EQ(listed(page, "UTF-16 history"), names_of(ENCODING_HISTORIES));

    const conformance::Arena arena(storage().data());
    Recorder<> recorder(arena);
    every_pair_of_dimensions({}, arena, DEFAULT_SEED, recorder);
    Recorder<> triples(arena);
    every_triple_where_memory_faults_live({}, arena, DEFAULT_SEED, triples);
    Recorder<EncodingDimensions> encoding(arena);
    every_pair_of_dimensions<EncodingDimensions>({}, arena, DEFAULT_SEED, encoding);
    const auto number = [](std::size_t value) { return std::to_string(value); };
    for (const std::string &said : {
             "every offset from the start, 0 to " + number(OFFSETS - 1),
             "every distance to the end, 1 to " + number(OFFSETS - 1),
             "each residue modulo " + number(FAR_RESIDUES) + " of the offset past " +
                 number(FAR_OFFSET / 1024) + " KiB",
             "and past " + number(PAGE_OFFSET / 1024) + " KiB; and between 1 to " +
                 number(MIDDLES) + " letters on each side",
             "each residue modulo " + number(RESIDUES) + " past a page boundary",
             "or 1 to " + number(PAST_UNREADABLE - 1) + " bytes after it",
             "0 to " + number(MOST_OUTPUT_OFFSET) + " units past an address aligned to " +
                 number(OUTPUT_ALIGNMENT) + " bytes",
             "strength 2: " + number(recorder.rows.size()) + " calls",
             "strength 3 over them: " + number(triples.rows.size()) + " calls",
             "Their covering array has " + number(encoding.rows.size()) + " calls",
             "0 to " + number(ENCODING_OUTPUT_OFFSETS - 1) + " bytes past an address aligned to " +
                 number(OUTPUT_ALIGNMENT) + " bytes",
             "or 2 to " + number(PAST_UNREADABLE - 2) + " bytes after it",
             "It needs " + number(MEMORY_NEEDED / MIB + 1) + " MiB of memory for its inputs",
             "need " + number(MEMORY_NEEDED / MIB + 1) + " MiB of memory beside the program's own",
         }) {
        EXPECT_NE(page.find(said), std::string::npos) << said;
    }
}

} // namespace
