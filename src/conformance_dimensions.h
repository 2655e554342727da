// The dimensions of a call of MultiByteToWideChar, each a table of named
// values, and a covering array of them: calls in which every value of every
// dimension occurs, and every pair of values of any two dimensions. Any fault
// whose answer depends on the values of at most two dimensions is caught by
// one of them. Value 0 of each dimension is its plainest, which a call takes
// where no pair asks for another.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conformance_plan.h"
#include "conformance_text.h"
#include "well_formed_utf8.h"

namespace conformance {

// A few bytes: a sequence, a character or a text of them.
struct Bytes {
    unsigned char items[6] = {};
    std::size_t size = 0;

    constexpr Bytes() = default;
    constexpr Bytes(std::initializer_list<unsigned char> bytes)
    {
        for (const unsigned char byte : bytes) {
            items[size++] = byte;
        }
    }
    std::string_view view() const { return {reinterpret_cast<const char *>(items), size}; }
};

// A scalar value's bytes (Table 3-6).
constexpr Bytes encoded(char32_t code_point)
{
    Bytes bytes;
    bytes.size = utf8::encode(code_point, bytes.items);
    return bytes;
}

// The kinds of ill-formed sequence, each made from Table 3-7: every row's
// sequence cut short before its last byte; the byte just outside each
// restricted second-byte range (a non-shortest form, a surrogate, a value past
// U+10FFFF), and a lone low surrogate; the first and last continuation bytes
// alone; and every byte C0..FF that begins no row, before a continuation byte.
template <class Add> constexpr void each_ill_formed_kind(Add add)
{
    constexpr unsigned char CONTINUATION_FIRST = 0x80;
    constexpr unsigned char CONTINUATION_LAST = 0xBF;
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        if (row.length < 2) {
            continue;
        }
        Bytes bytes;
        for (std::size_t n = 0; n < row.length; ++n) {
            bytes.items[n] = row.bytes[n].first;
        }
        bytes.size = row.length - 1;
        add(bytes);
        const utf8::ByteRange second = row.bytes[1];
        if (second.first != CONTINUATION_FIRST || second.last != CONTINUATION_LAST) {
            bytes.items[1] = static_cast<unsigned char>(
                second.first != CONTINUATION_FIRST ? second.first - 1 : second.last + 1);
            bytes.size = row.length;
            add(bytes);
        }
    }
    add(Bytes{0xED, 0xB0, 0x80}); // U+DC00, a low surrogate with no high one before it
    add(Bytes{CONTINUATION_FIRST});
    add(Bytes{CONTINUATION_LAST});
    for (unsigned byte = 0xC0; byte <= 0xFF; ++byte) {
        bool begins_a_row = false;
        for (const utf8::Row &row : utf8::TABLE_3_7) {
            begins_a_row = begins_a_row || row.bytes[0].holds(static_cast<unsigned char>(byte));
        }
        if (!begins_a_row) {
            // C0 AF is the non-shortest "/".
            add(Bytes{static_cast<unsigned char>(byte), 0xAF});
        }
    }
}

// The kinds of character: the first and last code point of each row of Table
// 3-7, and those a converter may treat apart: U+FEFF (a byte-order mark),
// U+FFFD, U+FFFE, e and a combining acute (65 CC 81), and U+2126 and U+212B,
// which normalise to other characters (a conversion of an encoding form must
// not).
template <class Add> constexpr void each_character_kind(Add add)
{
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        add(encoded(row.first_code_point));
        add(encoded(row.last_code_point));
    }
    for (const char32_t code_point : {U'\uFEFF', U'\uFFFD', U'\uFFFE', U'\u2126', U'\u212B'}) {
        add(encoded(code_point));
    }
    add(Bytes{'e', 0xCC, 0x81});
}

// The ill-formed sequences at Table 3-7's edges, each completed to its row's
// length: every second byte just outside each restricted range and the whole
// stripe beyond it (E0 80..9F, ED A0..BF, F0 80..8F, F4 90..BF); the CESU-8
// forms of U+10000 and U+10FFFF; and each lead that begins no row, filled out
// with 80 to the length its top bits announce (C0 80, C1 80, F5..F7 80 80 80,
// F8..FB and FC..FD in the old five- and six-byte forms).
template <class Add> constexpr void each_edge_kind(Add add)
{
    constexpr unsigned CONTINUATION_FIRST = 0x80;
    constexpr unsigned CONTINUATION_LAST = 0xBF;
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        const utf8::ByteRange second = row.bytes[1];
        if (row.length < 2 ||
            (second.first == CONTINUATION_FIRST && second.last == CONTINUATION_LAST)) {
            continue;
        }
        for (unsigned byte = CONTINUATION_FIRST; byte <= CONTINUATION_LAST; ++byte) {
            if (second.holds(static_cast<unsigned char>(byte))) {
                continue;
            }
            Bytes bytes;
            for (std::size_t n = 0; n < row.length; ++n) {
                bytes.items[n] = row.bytes[n].first;
            }
            bytes.items[1] = static_cast<unsigned char>(byte);
            bytes.size = row.length;
            add(bytes);
        }
    }
    add(Bytes{0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}); // U+10000 in CESU-8
    add(Bytes{0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF}); // U+10FFFF
    for (unsigned lead = 0xC0; lead <= 0xFD; ++lead) {
        bool begins_a_row = false;
        for (const utf8::Row &row : utf8::TABLE_3_7) {
            begins_a_row = begins_a_row || row.bytes[0].holds(static_cast<unsigned char>(lead));
        }
        if (begins_a_row) {
            continue;
        }
        const std::size_t announced = lead >= 0xFC ? 6 : lead >= 0xF8 ? 5 : lead >= 0xF0 ? 4 : 2;
        Bytes bytes;
        bytes.items[0] = static_cast<unsigned char>(lead);
        for (std::size_t n = 1; n < announced; ++n) {
            bytes.items[n] = CONTINUATION_FIRST;
        }
        bytes.size = announced;
        add(bytes);
    }
}

// A table of what `each` adds: sequences of bytes, or of UTF-16 units.
template <class Each> constexpr std::size_t count_of(Each each)
{
    std::size_t count = 0;
    each([&count](const auto &) { ++count; });
    return count;
}

template <std::size_t Count, class Item = Bytes, class Each> constexpr auto table_of(Each each)
{
    struct Table {
        Item items[Count];
        constexpr const Item *begin() const { return items; }
        constexpr const Item *end() const { return items + Count; }
        constexpr std::size_t size() const { return Count; }
        constexpr const Item &operator[](std::size_t n) const { return items[n]; }
    } table{};
    std::size_t n = 0;
    each([&table, &n](const Item &item) { table.items[n++] = item; });
    return table;
}

inline constexpr auto ILL_FORMED_KINDS =
    table_of<count_of([](auto add) { each_ill_formed_kind(add); })>(
        [](auto add) { each_ill_formed_kind(add); });
inline constexpr auto CHARACTER_TABLE =
    table_of<count_of([](auto add) { each_character_kind(add); })>(
        [](auto add) { each_character_kind(add); });
inline constexpr auto EDGE_KINDS = table_of<count_of([](auto add) { each_edge_kind(add); })>(
    [](auto add) { each_edge_kind(add); });

// --- The dimensions, in the order a Row holds their values.

enum Dimension : std::size_t {
    CONTENT,       // a kind of ill-formed sequence or of character
    CONTEXT,       // what stands beside it
    POSITION,      // its offset from the text's start, or its distance to the end
    ADDRESS,       // where the text lies
    LENGTH_FORM,   // how its length is given, and what lies past it
    ROOM,          // what the call after the measure gives
    OUTPUT_OFFSET, // where the output lies
    HISTORY,       // what comes just before, and on which thread
    DIMENSION_COUNT,
};
static_assert(DIMENSION_COUNT == DIMENSIONS);

inline constexpr std::string_view DIMENSION_NAMES[] = {
    "content", "context", "position", "address", "length", "room", "output", "history",
};

// Content: the ill-formed kinds, the kinds of character, then the sequences
// at Table 3-7's edges; value 0 is a letter.
inline constexpr std::size_t CONTENT_VALUES =
    1 + ILL_FORMED_KINDS.size() + CHARACTER_TABLE.size() + EDGE_KINDS.size();

inline constexpr Bytes content_of(std::size_t value)
{
    constexpr std::size_t CHARACTERS_FROM = 1 + ILL_FORMED_KINDS.size();
    constexpr std::size_t EDGES_FROM = CHARACTERS_FROM + CHARACTER_TABLE.size();
    return value == 0                ? Bytes{'A'}
           : value < CHARACTERS_FROM ? ILL_FORMED_KINDS[value - 1]
           : value < EDGES_FROM      ? CHARACTER_TABLE[value - CHARACTERS_FROM]
                                     : EDGE_KINDS[value - EDGES_FROM];
}

// Context: nothing; one character of each length before, or after; the content
// 2, 3 or 4 times in a run; a byte-order mark first.
template <class Sequence> struct ContextOf {
    std::string_view name;
    Sequence before;
    Sequence after;
    std::size_t run = 1;
    bool byte_order_mark = false;
};
using Context = ContextOf<Bytes>;

inline constexpr Context CONTEXTS[] = {
    {"none", {}, {}},
    {"a letter before", {'B'}, {}},
    {"U+00E9 before", {0xC3, 0xA9}, {}},
    {"U+3042 before", {0xE3, 0x81, 0x82}, {}},
    {"U+1F600 before", {0xF0, 0x9F, 0x98, 0x80}, {}},
    {"a letter after", {}, {'B'}},
    {"U+00E9 after", {}, {0xC3, 0xA9}},
    {"U+3042 after", {}, {0xE3, 0x81, 0x82}},
    {"U+1F600 after", {}, {0xF0, 0x9F, 0x98, 0x80}},
    {"a run of 2", {}, {}, 2},
    {"a run of 3", {}, {}, 3},
    {"a run of 4", {}, {}, 4},
    {"a byte-order mark first", {}, {}, 1, true},
};

// Position: the content at each offset up to OFFSETS - 1 (letters before it),
// at each distance to the end up to OFFSETS - 1 (letters after it); in a text
// of 1 KiB or more, at each residue modulo 64 of its offset, past 1 KiB, near
// the start with 1 KiB after it, and past 4 KiB; and between 1 to 16 letters
// on each side. The letters run through A..Z and 0..9, so that units put in
// the wrong place show.
inline constexpr std::size_t OFFSETS = 300;
inline constexpr std::size_t FAR_OFFSET = 1024;
inline constexpr std::size_t FAR_RESIDUES = 64;
inline constexpr std::size_t PAGE_OFFSET = 4096;
inline constexpr std::size_t MIDDLES = 16;
inline constexpr std::size_t POSITION_VALUES = OFFSETS + (OFFSETS - 1) + 3 * FAR_RESIDUES + MIDDLES;

struct Position {
    std::size_t offset; // letters before the content
    std::size_t tail;   // letters after it
};

constexpr Position position_of(std::size_t value)
{
    if (value < OFFSETS) {
        return {value, 0};
    }
    if (value < 2 * OFFSETS - 1) {
        return {0, value - OFFSETS + 1};
    }
    const std::size_t past_offsets = value - (2 * OFFSETS - 1);
    const std::size_t residue = past_offsets % FAR_RESIDUES;
    switch (past_offsets / FAR_RESIDUES) {
    case 0:
        return {FAR_OFFSET + residue, 0};
    case 1:
        return {residue, FAR_OFFSET};
    case 2:
        return {PAGE_OFFSET + residue, 0};
    default:
        // Between letters on both sides, 1 to MIDDLES of them.
        return {residue + 1, residue + 1};
    }
}

// Address: the text's start at each residue modulo 64 past a page boundary;
// its end at the last byte before an unreadable page; its start right after
// one, or 1 to 15 bytes after it.
inline constexpr std::size_t RESIDUES = 64;
inline constexpr std::size_t ENDS_BEFORE_UNREADABLE = RESIDUES;
inline constexpr std::size_t STARTS_AFTER_UNREADABLE = RESIDUES + 1; // 0 to 15 bytes after
inline constexpr std::size_t PAST_UNREADABLE = 16;
inline constexpr std::size_t ADDRESS_VALUES = RESIDUES + 1 + PAST_UNREADABLE;

// Length form: the length given, with a byte past it that would change the
// answer if it were read (a continuation byte, a lead, a zero); -1, with the
// zero right after the text, or with such a byte after the zero; and other
// negative lengths, which Windows reads as -1; and 0, refused as invalid.
inline constexpr LengthForm LENGTH_FORMS[] = {
    {"given", false, 0, -1},
    {"given, 80 past it", false, 0, 0x80},
    {"given, E3 past it", false, 0, 0xE3},
    {"given, 00 past it", false, 0, 0x00},
    {"-1", true, -1, -1},
    {"-1, 80 past the zero", true, -1, 0x80},
    {"-1, E3 past the zero", true, -1, 0xE3},
    {"-2", true, -2, -1},
    {"INT_MIN", true, INT_MIN, -1},
    {"0", false, 0, -1, true},
};

// Room: measured and converted at exactly the capacity needed; measured alone;
// converted into each other capacity; or given an output with a capacity of 0
// (a measure: nothing is written there) or a negative one (refused as invalid).
struct RoomValue {
    std::string_view name;
    Room room;
};

inline constexpr RoomValue ROOMS[] = {
    {"exact", Room::exact},
    {"measured alone", Room::measure},
    {"1 unit", Room::one},
    {"one unit less", Room::one_less},
    {"1 more", Room::more_1},
    {"17 more", Room::more_17},
    {"4096 more", Room::more_4096},
    {"one unit a byte", Room::one_a_byte},
    {"2^30 units", Room::huge},
    {"INT_MAX units", Room::int_max},
    {"0 with an output", Room::measure_with_output},
    {"-1 with an output", Room::minus_one},
    {"INT_MIN with an output", Room::int_min},
};

inline constexpr std::size_t OUTPUT_OFFSETS = MOST_OUTPUT_OFFSET + 1;

// History: no call before but what came; a measure of other bytes at the same
// address; a conversion cut short; a call with flags 0; each of these as the
// first calls of a fresh thread; another thread calling before each
// answer's last error is read; a conversion of the same bytes from Latin-1,
// with the same flags, on the survey's thread or a fresh one's; and a fresh
// thread's first calls after another thread ended on a conversion cut short.
struct History {
    std::string_view name;
    Before before;
    Thread thread;
};

inline constexpr History HISTORIES[] = {
    {"none", Before::nothing, Thread::survey},
    {"after a measure of other bytes here", Before::other_bytes_measured, Thread::survey},
    {"after a conversion cut short", Before::cut_short_converted, Thread::survey},
    {"after a call with flags 0", Before::lenient_flags, Thread::survey},
    {"a fresh thread's first", Before::nothing, Thread::fresh},
    {"a fresh thread's, after a measure of other bytes here", Before::other_bytes_measured,
     Thread::fresh},
    {"a fresh thread's, after a conversion cut short", Before::cut_short_converted, Thread::fresh},
    {"a fresh thread's, after a call with flags 0", Before::lenient_flags, Thread::fresh},
    {"another thread calling between", Before::nothing, Thread::interleaved},
    {"after a call on Latin-1", Before::other_code_page, Thread::survey},
    {"a fresh thread's, after a call on Latin-1", Before::other_code_page, Thread::fresh},
    {"a fresh thread's, after another thread ended on a conversion cut short",
     Before::cut_short_on_ended_thread, Thread::fresh},
};

inline constexpr std::size_t VALUES[DIMENSION_COUNT] = {
    CONTENT_VALUES,          std::size(CONTEXTS), POSITION_VALUES, ADDRESS_VALUES,
    std::size(LENGTH_FORMS), std::size(ROOMS),    OUTPUT_OFFSETS,  std::size(HISTORIES),
};

// The tables of one direction's calls, as the covering array and the calls
// its rows describe take them: decoding's, here.
struct DecodingDimensions {
    using Direction = Decoding;
    static constexpr const std::size_t (&VALUES)[DIMENSION_COUNT] = conformance::VALUES;
    static constexpr Bytes content_of(std::size_t value) { return conformance::content_of(value); }
    static constexpr const auto &CONTEXTS = conformance::CONTEXTS;
    static constexpr const auto &LENGTH_FORMS = conformance::LENGTH_FORMS;
    static constexpr const auto &ROOMS = conformance::ROOMS;
    static constexpr const auto &HISTORIES = conformance::HISTORIES;
    static constexpr Bytes BYTE_ORDER_MARK = {0xEF, 0xBB, 0xBF};
    // The address values past the residues, which are given units apart.
    static constexpr std::size_t ENDS_BEFORE_UNREADABLE = conformance::ENDS_BEFORE_UNREADABLE;
    static constexpr std::size_t STARTS_AFTER_UNREADABLE = conformance::STARTS_AFTER_UNREADABLE;
    // The content values that are ill-formed, by turns: the kinds, then the edges.
    static constexpr std::size_t ill_formed_content(std::size_t turn)
    {
        const std::size_t n = turn % (ILL_FORMED_KINDS.size() + EDGE_KINDS.size());
        return n < ILL_FORMED_KINDS.size() ? 1 + n : 1 + CHARACTER_TABLE.size() + n;
    }
};

// Pairs no call can have: nothing lies readable past a text that ends before an
// unreadable page, and a measure has no output to place.
template <class Dimensions = DecodingDimensions>
constexpr bool can_pair(std::size_t dimension, std::size_t value, std::size_t other,
                        std::size_t other_value)
{
    if (dimension > other) {
        return can_pair<Dimensions>(other, other_value, dimension, value);
    }
    if (dimension == ADDRESS && other == LENGTH_FORM) {
        return value != Dimensions::ENDS_BEFORE_UNREADABLE ||
               Dimensions::LENGTH_FORMS[other_value].byte_after < 0;
    }
    if (dimension == ROOM && other == OUTPUT_OFFSET) {
        return Dimensions::ROOMS[value].room != Room::measure || other_value == 0;
    }
    return true;
}

} // namespace conformance
