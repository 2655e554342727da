// The families of inputs that strict-utf8-conformance asks beside its named
// cases, each made from Table 3-7 (src/well_formed_utf8.h) at run time and
// judged by its recogniser: each byte in each state, each kind of sequence and
// character at each offset, length and address and beside each character,
// every scalar value, every 1- and 2-byte sequence, every lead byte before
// more bytes, text past 65,536 characters and across every power of two to
// 16 MiB; the covering array of a call's dimensions
// (src/conformance_dimensions.h), which asks every pair of their values; and a
// seeded sample of random texts and calls, for what the pairs leave out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conformance_arena.h"
#include "conformance_dimensions.h"
#include "conformance_plan.h"
#include "conformance_text.h"
#include "covering_array.h"
#include "random.h"
#include "well_formed_utf8.h"

namespace conformance {

// The characters at the ends of the rows of Table 3-7: each row's first and
// last code point.
inline constexpr std::size_t ROW_END_CHARACTERS = 2 * std::size(utf8::TABLE_3_7);
inline constexpr char32_t row_end_character(std::size_t n)
{
    const utf8::Row &row = utf8::TABLE_3_7[n / 2];
    return n % 2 == 0 ? row.first_code_point : row.last_code_point;
}

// Every offset and length below OFFSETS, and around each power of two up to 4 KiB.
inline constexpr auto OFFSETS_ASKED = [] {
    struct Offsets {
        std::size_t items[OFFSETS + 3 * 4];
        constexpr const std::size_t *begin() const { return items; }
        constexpr const std::size_t *end() const { return items + std::size(items); }
    } offsets{};
    std::size_t count = 0;
    for (std::size_t n = 0; n < OFFSETS; ++n) {
        offsets.items[count++] = n;
    }
    for (std::size_t power = 512; power <= 4096; power *= 2) {
        for (const std::size_t around : {power - 1, power, power + 1}) {
            offsets.items[count++] = around;
        }
    }
    return offsets;
}();

// Asks a family's inputs, numbered from 1 in the order they come, each varied by its number.
template <class Direction = Decoding> class Numbered {
public:
    explicit Numbered(AskerOf<Direction> &asker) : asker_(asker) {}
    void operator()(const InputOf<Direction> &input)
    {
        ++number_;
        asker_.ask(input, number_, number_);
    }

private:
    AskerOf<Direction> &asker_;
    std::size_t number_ = 0;
};

// The exhaustive families' inputs are asked plainly where they are made, and
// again after LETTERS_BEFORE letters at an odd address, with length -1: there
// an input of two bytes and its zero fill 64 bytes, where a bulk path begins,
// its bytes lie off every alignment a head loop waits for, and a converter's
// path for length -1 reads them.
inline constexpr std::size_t LETTERS_BEFORE = 61;
inline constexpr std::size_t BESIDE_LETTERS_AT = 16 * PAGE + 1;
inline constexpr LengthForm TO_THE_ZERO = {"-1", true, -1, -1};

// Units of UTF-16 lie at even addresses: theirs is one byte further.
template <class Direction>
void ask_beside_letters(AskerOf<Direction> &asker, const Arena &arena,
                        const InputOf<Direction> &input, std::size_t number)
{
    using Given = typename Direction::Given;
    asker.ask_plainly(input, number);
    TextOf<Direction> text(arena.at(BESIDE_LETTERS_AT + sizeof(Given) - 1));
    text.letters(LETTERS_BEFORE);
    for (std::size_t n = 0; n < input.size; ++n) {
        text.byte(input.bytes[n]);
    }
    asker.ask_plainly(text.input(TO_THE_ZERO), number);
}

template <class Direction> struct FamilyOf {
    std::string_view name;
    std::size_t row; // for the byte families, the row of Table 3-7; else utf8::NO_ROW
    void (*generate)(const FamilyOf &family, const Arena &arena, unsigned long long seed,
                     AskerOf<Direction> &asker);
    // Its inputs are drawn from the seed, which its line names.
    bool seeded = false;
};
using Family = FamilyOf<Decoding>;

// Every byte 00..FF in each position of one row's sequences, the earlier bytes
// valid (the first or last of their range, by turns), the input ended there
// and completed with the first byte of each later range.
inline void every_byte_in_each_position(const Family &family, const Arena &arena,
                                        unsigned long long, Asker &asker)
{
    const utf8::Row &row = utf8::TABLE_3_7[family.row];
    Numbered<> ask(asker);
    for (unsigned lead = row.bytes[0].first; lead <= row.bytes[0].last; ++lead) {
        for (std::size_t position = 1; position < row.length; ++position) {
            for (unsigned byte = 0; byte <= 0xFF; ++byte) {
                Text text(arena.at(0));
                text.byte(lead);
                for (std::size_t n = 1; n < position; ++n) {
                    text.byte(byte % 2 == 0 ? row.bytes[n].first : row.bytes[n].last);
                }
                text.byte(byte);
                ask(text.input());
                for (std::size_t n = position + 1; n < row.length; ++n) {
                    text.byte(row.bytes[n].first);
                }
                if (position + 1 < row.length) {
                    ask(text.input());
                }
            }
        }
    }
}

// Every byte alone; after text, at its end; before a space; before a zero,
// given by length and by length -1; and between letters.
inline void every_byte_alone_and_beside_text(const Family &, const Arena &arena, unsigned long long,
                                             Asker &asker)
{
    Numbered<> ask(asker);
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        const Input inputs[] = {
            Text(arena.at(0)).byte(byte).input(),
            Text(arena.at(PAGE)).bytes("AB").byte(byte).input(),
            Text(arena.at(2 * PAGE)).byte(byte).bytes(" ").input(),
            Text(arena.at(3 * PAGE)).byte(byte).byte(0).input(),
            Text(arena.at(4 * PAGE)).bytes("A").byte(byte).bytes("A").input(),
        };
        for (const Input &input : inputs) {
            ask(input);
        }
        Input terminated = Text(arena.at(5 * PAGE)).byte(byte).byte(0).input();
        terminated.size = byte == 0 ? 1 : 2;
        terminated.to_terminator = true;
        ask(terminated);
    }
}

// Each kind of ill-formed sequence after text, before it, and inside it, at
// every offset and length.
inline void each_kind_at_every_offset(const Family &, const Arena &arena, unsigned long long,
                                      Asker &asker)
{
    Numbered<> ask(asker);
    for (const Bytes &kind : ILL_FORMED_KINDS) {
        for (const std::size_t offset : OFFSETS_ASKED) {
            ask(Text(arena.at(0)).letter_a(offset).bytes(kind.view()).input());
            ask(Text(arena.at(0)).bytes(kind.view()).letter_a(offset).input());
            ask(Text(arena.at(0))
                    .letter_a(offset)
                    .bytes(kind.view())
                    .letter_a(offset % 67)
                    .input());
        }
    }
}

// Each kind at every address residue modulo RESIDUES, after each of 18 offsets, so
// that it meets every position of a block of 16 bytes wherever the input starts.
inline void each_kind_at_every_address(const Family &, const Arena &arena, unsigned long long,
                                       Asker &asker)
{
    Numbered<> ask(asker);
    for (const Bytes &kind : ILL_FORMED_KINDS) {
        for (std::size_t residue = 0; residue < RESIDUES; ++residue) {
            for (std::size_t offset = 0; offset < 18; ++offset) {
                ask(Text(arena.at(residue))
                        .letter_a(offset)
                        .bytes(kind.view())
                        .letter_a(3)
                        .input());
            }
        }
    }
}

// Each kind ending a text that ends at a page boundary, or one to three bytes before it.
inline void each_kind_at_the_end_of_a_page(const Family &, const Arena &arena, unsigned long long,
                                           Asker &asker)
{
    Numbered<> ask(asker);
    for (const Bytes &kind : ILL_FORMED_KINDS) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            const std::size_t size = offset + kind.size;
            const std::size_t short_of_the_end = offset % 4;
            Text text(arena.at(2 * PAGE - size - short_of_the_end));
            ask(text.letter_a(offset).bytes(kind.view()).input());
        }
    }
}

// U+D800, a high surrogate, in the three-byte form that UTF-8 does not allow.
inline constexpr std::string_view HIGH_SURROGATE = "\xED\xA0\x80";

// Past each power of two from 8 KiB to 4 MiB: by turns, a surrogate and a
// truncated sequence before text (ill-formed), or a character (well-formed).
inline void past_every_power_of_two(const Family &, const Arena &arena, unsigned long long,
                                    Asker &asker)
{
    Numbered<> ask(asker);
    const std::string_view after[] = {"\xED\xA0\x80",
                                      "\xE1\x80"
                                      "A",
                                      "\xE1\x80\x80"};
    std::size_t turn = 0;
    for (std::size_t power = 8 * 1024; power <= 4 * MIB; power *= 2) {
        ask(Text(arena.at(0)).letter_a(power).bytes(after[turn++ % 3]).input());
    }
}

// Each kind of character after each, and each kind of ill-formed sequence after
// and before each kind of character.
inline void each_kind_after_each(const Family &, const Arena &arena, unsigned long long,
                                 Asker &asker)
{
    Numbered<> ask(asker);
    for (std::size_t first = 0; first < ROW_END_CHARACTERS; ++first) {
        for (std::size_t second = 0; second < ROW_END_CHARACTERS; ++second) {
            ask(Text(arena.at(0))
                    .character(row_end_character(first))
                    .character(row_end_character(second))
                    .input());
        }
        for (const Bytes &kind : ILL_FORMED_KINDS) {
            const char32_t character = row_end_character(first);
            ask(Text(arena.at(0)).character(character).bytes(kind.view()).input());
            ask(Text(arena.at(0)).bytes(kind.view()).character(character).input());
        }
    }
}

// Each kind of character after text and before it, at every offset and length.
inline void each_character_at_every_offset(const Family &, const Arena &arena, unsigned long long,
                                           Asker &asker)
{
    Numbered<> ask(asker);
    for (std::size_t kind = 0; kind < ROW_END_CHARACTERS; ++kind) {
        for (const std::size_t offset : OFFSETS_ASKED) {
            ask(Text(arena.at(0)).letter_a(offset).character(row_end_character(kind)).input());
            ask(Text(arena.at(0)).character(row_end_character(kind)).letter_a(offset).input());
        }
    }
}

// Every scalar value once, in order, after 0 to 3 letters.
inline void every_scalar_value(const Family &, const Arena &arena, unsigned long long, Asker &asker)
{
    for (std::size_t shift = 0; shift < 4; ++shift) {
        Text text(arena.at(0));
        text.letter_a(shift);
        for (const utf8::Row &row : utf8::TABLE_3_7) {
            for (char32_t value = row.first_code_point; value <= row.last_code_point; ++value) {
                text.character(value);
            }
        }
        asker.ask(text.input(), shift + 1, shift + 1);
    }
}

// A random call of the text made: its length in a random form of the
// direction's table, measured, converted into what it needs and into a random
// room at a random output offset, after a random history. What does not fit
// the survey's buffer is only measured.
template <class Dimensions>
CallOf<typename Dimensions::Direction> random_call(Random &random,
                                                   TextOf<typename Dimensions::Direction> &text)
{
    using Direction = typename Dimensions::Direction;
    CallOf<Direction> call;
    call.input =
        text.input(Dimensions::LENGTH_FORMS[random.below(std::size(Dimensions::LENGTH_FORMS))]);
    const History &history = Dimensions::HISTORIES[random.below(std::size(Dimensions::HISTORIES))];
    call.before = call.input.size <= MOST_MEASURED_AS_LETTERS ||
                          history.before != Before::other_bytes_measured
                      ? history.before
                      : Before::nothing;
    call.thread = history.thread;
    call.rooms[1] = Room::exact;
    call.rooms[2] = Dimensions::ROOMS[random.below(std::size(Dimensions::ROOMS))].room;
    call.output_offset = random.below(Dimensions::VALUES[OUTPUT_OFFSET]);
    call.room_count = call.input.size * Direction::MOST_PER_GIVEN <= UNITS_ROOM / 2 ? 3 : 1;
    return call;
}

inline constexpr std::size_t RANDOM_TEXTS = 3000;

// Random texts of random characters from every row of Table 3-7, most short,
// every 1000th up to 16 MiB; half of them with one ill-formed kind, or three
// random bytes, somewhere. Each is asked as a random call: at a random address
// residue, with its length in a random form, measured, converted into what it
// needs and into a random room at a random output offset, after a random
// history. What the pairs leave out, three dimensions and more, it samples.
inline void random_texts(const Family &, const Arena &arena, unsigned long long seed, Asker &asker)
{
    Random random(seed);
    for (std::size_t number = 1; number <= RANDOM_TEXTS; ++number) {
        const std::size_t most = number % 1000 == 0 ? 16 * MIB : std::size_t{1} << random.below(13);
        const std::size_t size = 1 + random.below(most);
        const std::size_t fault_at = random.below(4) < 2 ? random.below(size) : size + 1;
        unsigned char *const start = arena.at(random.below(RESIDUES));
        Text text(start);
        std::size_t made = 0;
        while (made < size) {
            if (made >= fault_at && made < fault_at + 4) {
                if (random.below(2) == 0) {
                    text.bytes(ILL_FORMED_KINDS[random.below(ILL_FORMED_KINDS.size())].view());
                } else {
                    for (int n = 0; n < 3; ++n) {
                        text.byte(0x80U + random.below(0x80));
                    }
                }
                made += 4;
                continue;
            }
            // ASCII, and characters of two, three and four bytes, from any row.
            const std::size_t weights[] = {40, 15, 25, 20};
            std::size_t pick = random.below(100);
            std::size_t length = 0;
            while (pick >= weights[length]) {
                pick -= weights[length++];
            }
            const std::size_t rows_of_length[][4] = {{0}, {1}, {2, 3, 4, 5}, {6, 7, 8}};
            const std::size_t rows[] = {1, 1, 4, 3};
            const utf8::Row &row =
                utf8::TABLE_3_7[rows_of_length[length][random.below(rows[length])]];
            const char32_t span = row.last_code_point - row.first_code_point + 1;
            text.character(row.first_code_point + static_cast<char32_t>(random.below(span)));
            made += length + 1;
        }
        const Call call = random_call<DecodingDimensions>(random, text);
        asker.ask(std::span<const Call>(&call, 1), number);
    }
}

// The call a row of the covering array describes, its input made in the arena:
// [a byte-order mark] letters (the offset), a character before, the content
// (run times), a character after, letters (the tail), [the zero]; and a unit
// past what the platform may read, where the length form puts one.
template <class Dimensions = DecodingDimensions>
CallOf<typename Dimensions::Direction> call_of(const CoveringRow &row, const Arena &arena,
                                               std::size_t letters_before = 0)
{
    using Direction = typename Dimensions::Direction;
    constexpr std::size_t unit = sizeof(typename Direction::Given);
    const auto content = Dimensions::content_of(row.values[CONTENT]);
    const auto &context = Dimensions::CONTEXTS[row.values[CONTEXT]];
    const Position position = position_of(row.values[POSITION]);
    const LengthForm &form = Dimensions::LENGTH_FORMS[row.values[LENGTH_FORM]];
    const std::size_t address = row.values[ADDRESS];
    const auto &mark = Dimensions::BYTE_ORDER_MARK;
    const std::size_t size = (context.byte_order_mark ? mark.size : 0) + letters_before +
                             position.offset + context.before.size + context.run * content.size +
                             context.after.size + position.tail + (form.to_terminator ? 1 : 0);
    unsigned char *const start = address < Dimensions::ENDS_BEFORE_UNREADABLE
                                     ? arena.at(PAGE + address * unit)
                                 : address == Dimensions::ENDS_BEFORE_UNREADABLE
                                     ? arena.unreadable_page() - size * unit
                                     : arena.unreadable_page() + PAGE +
                                           (address - Dimensions::STARTS_AFTER_UNREADABLE) * unit;
    TextOf<Direction> text(start);
    if (context.byte_order_mark) {
        text.given(mark.items, mark.size);
    }
    text.letters(letters_before + position.offset).given(context.before.items, context.before.size);
    for (std::size_t n = 0; n < context.run; ++n) {
        text.given(content.items, content.size);
    }
    text.given(context.after.items, context.after.size).letters(position.tail);
    CallOf<Direction> call;
    call.input = text.input(form);
    // On a fresh thread the first call converts, where the row converts at all.
    const Room room = Dimensions::ROOMS[row.values[ROOM]].room;
    const History &history = Dimensions::HISTORIES[row.values[HISTORY]];
    const bool converts_first = history.thread == Thread::fresh && room != Room::measure;
    call.rooms[0] = converts_first ? room : Room::measure;
    call.rooms[1] = converts_first ? Room::measure : room;
    call.room_count = room == Room::measure ? 1 : 2;
    call.output_offset = row.values[OUTPUT_OFFSET];
    call.before = history.before;
    call.thread = history.thread;
    call.dimensions = row.values;
    call.starts_after_unreadable = address >= Dimensions::STARTS_AFTER_UNREADABLE;
    call.ends_before_unreadable =
        address == Dimensions::ENDS_BEFORE_UNREADABLE &&
        reinterpret_cast<const unsigned char *>(call.input.bytes) + call.input.size * unit ==
            arena.unreadable_page();
    return call;
}

// The rows of the covering array of one direction's call dimensions, made in the arena.
template <class Dimensions = DecodingDimensions> std::size_t covering_rows(const Arena &arena)
{
    return covering::cover(
        Dimensions::VALUES,
        [](std::size_t dimension, std::size_t value, std::size_t other, std::size_t other_value) {
            return can_pair<Dimensions>(dimension, value, other, other_value);
        },
        arena.rows(), arena.pair_bits());
}

// Every value of each dimension of a call, and every pair of values of any
// two: each row of the covering array asked as one call.
template <class Dimensions = DecodingDimensions>
void every_pair_of_dimensions(const FamilyOf<typename Dimensions::Direction> &, const Arena &arena,
                              unsigned long long, AskerOf<typename Dimensions::Direction> &asker)
{
    using RowCall = CallOf<typename Dimensions::Direction>;
    const std::size_t rows = covering_rows<Dimensions>(arena);
    for (std::size_t n = 0; n < rows; ++n) {
        const RowCall call = call_of<Dimensions>(arena.rows()[n], arena);
        asker.ask(std::span<const RowCall>(&call, 1), n + 1);
    }
}

// The dimensions where memory faults live, and whose every triple of values
// is asked: where the input lies (ending at the unreadable page, or starting
// after it, among them), how its length is given, the room and where the
// output lies.
inline constexpr std::size_t WHERE_MEMORY_FAULTS_LIVE[] = {ADDRESS, LENGTH_FORM, ROOM,
                                                           OUTPUT_OFFSET};

// Every triple of values of those four dimensions that can stand together: a
// covering array of strength 3 over them, made by construction. Every
// address, room and output offset stand together, the length form turning
// with their sum, so that each pair of them meets every length form in the
// turns of the third; a measure, which places no output, meets each length
// form in a row of its own. Each row is asked as the covering array's are,
// its content and the letters before it turning with its number, the other
// dimensions at their plainest.
template <class Ask> void for_each_triple_row(Ask ask)
{
    std::size_t number = 0;
    auto make = [&](std::size_t address, std::size_t length, std::size_t room, std::size_t output) {
        CoveringRow row{};
        row.values[CONTENT] = static_cast<std::uint16_t>(number % CONTENT_VALUES);
        row.values[POSITION] = static_cast<std::uint16_t>(number % RESIDUES);
        row.values[ADDRESS] = static_cast<std::uint16_t>(address);
        row.values[LENGTH_FORM] = static_cast<std::uint16_t>(length);
        row.values[ROOM] = static_cast<std::uint16_t>(room);
        row.values[OUTPUT_OFFSET] = static_cast<std::uint16_t>(output);
        ask(row, ++number);
    };
    for (std::size_t address = 0; address < VALUES[ADDRESS]; ++address) {
        for (std::size_t room = 0; room < VALUES[ROOM]; ++room) {
            if (ROOMS[room].room == Room::measure) {
                for (std::size_t length = 0; length < VALUES[LENGTH_FORM]; ++length) {
                    if (can_pair(ADDRESS, address, LENGTH_FORM, length)) {
                        make(address, length, room, 0);
                    }
                }
                continue;
            }
            for (std::size_t output = 0; output < VALUES[OUTPUT_OFFSET]; ++output) {
                std::size_t length = (address + room + output) % VALUES[LENGTH_FORM];
                while (!can_pair(ADDRESS, address, LENGTH_FORM, length)) {
                    length = (length + 1) % VALUES[LENGTH_FORM];
                }
                make(address, length, room, output);
            }
        }
    }
}

inline void every_triple_where_memory_faults_live(const Family &, const Arena &arena,
                                                  unsigned long long, Asker &asker)
{
    for_each_triple_row([&](const CoveringRow &row, std::size_t number) {
        const Call call = call_of(row, arena);
        asker.ask(std::span<const Call>(&call, 1), number);
    });
}

// Texts past 64 KiB and past 1 MiB, where converters change their path,
// flush in pieces or cut what they read, asked with each length form, each
// way a text can end (well-formed, cut short by its end, or ill-formed in its
// middle), measured and converted into two rooms by turns, at each output
// offset by turns. Their text is letters and characters of two to four bytes
// in turn, so that units and bytes part.
inline constexpr std::size_t LARGE_SIZES[] = {64 * 1024 + 1, MIB + 3};

inline void each_large_size_in_each_form(const Family &, const Arena &arena, unsigned long long,
                                         Asker &asker)
{
    constexpr std::string_view TURN = "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";
    constexpr std::string_view CUT_SHORT_END = "\xE3\x81";
    std::size_t number = 0;
    for (const std::size_t size : LARGE_SIZES) {
        for (const LengthForm &form : LENGTH_FORMS) {
            for (std::size_t end = 0; end < 3; ++end) {
                Text text(arena.at(0));
                const std::size_t tail = end == 1 ? CUT_SHORT_END.size() : 0;
                for (std::size_t made = 0; made + TURN.size() <= size - tail; made += TURN.size()) {
                    text.bytes(TURN);
                }
                text.letter_a(size - tail - text.input().size);
                if (end == 1) {
                    text.bytes(CUT_SHORT_END);
                } else if (end == 2) {
                    std::memcpy(arena.at(size / 2 / TURN.size() * TURN.size()),
                                HIGH_SURROGATE.data(), HIGH_SURROGATE.size());
                }
                Call call;
                call.input = text.input(form);
                call.rooms[1] = ROOMS[number % std::size(ROOMS)].room;
                call.rooms[2] = ROOMS[(number + std::size(ROOMS) / 2) % std::size(ROOMS)].room;
                call.room_count = 3;
                call.output_offset = (2 * number + 1) % OUTPUT_OFFSETS;
                asker.ask(std::span<const Call>(&call, 1), ++number);
            }
        }
    }
}

// Sizes past 8 KiB and past 64 KiB, where converters change their path,
// each paired with every value of every other dimension: the value alone in a
// call the covering array would make, after letters that bring the text to
// the size, and again with an ill-formed kind or edge for content, by turns,
// where the value is not a content's. The position is what the letters make
// it; an address after the unreadable page has no room for a long text. Past
// 1 MiB the family of large sizes asks each length form and room.
inline constexpr std::size_t SIZE_TIERS[] = {8 * 1024 + 5, 64 * 1024 + 3};

template <class Dimensions = DecodingDimensions>
constexpr bool pairs_with_size(std::size_t dimension, std::size_t value)
{
    return dimension != POSITION &&
           (dimension != ADDRESS || value < Dimensions::STARTS_AFTER_UNREADABLE);
}

template <class Dimensions = DecodingDimensions>
void each_size_with_every_value(const FamilyOf<typename Dimensions::Direction> &,
                                const Arena &arena, unsigned long long,
                                AskerOf<typename Dimensions::Direction> &asker)
{
    using RowCall = CallOf<typename Dimensions::Direction>;
    std::size_t number = 0;
    for (std::size_t tier = 0; tier < std::size(SIZE_TIERS); ++tier) {
        for (std::size_t dimension = 0; dimension < DIMENSION_COUNT; ++dimension) {
            for (std::size_t value = 0; value < Dimensions::VALUES[dimension]; ++value) {
                if (!pairs_with_size<Dimensions>(dimension, value)) {
                    continue;
                }
                CoveringRow row{};
                row.values[dimension] = static_cast<std::uint16_t>(value);
                const RowCall call = call_of<Dimensions>(row, arena, SIZE_TIERS[tier]);
                asker.ask(std::span<const RowCall>(&call, 1), ++number);
                if (dimension != CONTENT) {
                    row.values[CONTENT] =
                        static_cast<std::uint16_t>(Dimensions::ill_formed_content(number));
                    const RowCall ill_formed = call_of<Dimensions>(row, arena, SIZE_TIERS[tier]);
                    asker.ask(std::span<const RowCall>(&ill_formed, 1), ++number);
                }
            }
        }
    }
}

// Every sequence of one and of two bytes.
inline void every_sequence_of_one_and_two_bytes(const Family &, const Arena &arena,
                                                unsigned long long, Asker &asker)
{
    std::size_t number = 0;
    for (unsigned first = 0; first <= 0xFF; ++first) {
        ask_beside_letters(asker, arena, Text(arena.at(0)).byte(first).input(), ++number);
    }
    for (unsigned first = 0; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            ask_beside_letters(asker, arena, Text(arena.at(0)).byte(first).byte(second).input(),
                               ++number);
        }
    }
}

// The length the top bits of a byte C0..FF announce, as a decoder that reads
// them alone would take it.
constexpr std::size_t length_announced(unsigned lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Every lead byte C0..FF, whether it begins a row of Table 3-7 or not, before
// one, two and three more bytes, each of those taking every value 00..FF while
// the others are 80 or BF by turns; the input then ends, is completed with 80
// to the length the lead's top bits announce, or goes on with a letter.
inline void every_lead_before_more_bytes(const Family &, const Arena &arena, unsigned long long,
                                         Asker &asker)
{
    std::size_t number = 0;
    for (unsigned lead = 0xC0; lead <= 0xFF; ++lead) {
        for (std::size_t more = 1; more <= 3; ++more) {
            for (std::size_t position = 1; position <= more; ++position) {
                for (unsigned value = 0; value <= 0xFF; ++value) {
                    Text text(arena.at(0));
                    text.byte(lead);
                    for (std::size_t n = 1; n <= more; ++n) {
                        text.byte(n == position ? value : value % 2 == 0 ? 0x80 : 0xBF);
                    }
                    ask_beside_letters(asker, arena, text.input(), ++number);
                    Text completed = text;
                    for (std::size_t n = more + 1; n < length_announced(lead); ++n) {
                        completed.byte(0x80);
                    }
                    if (completed.input().size != text.input().size) {
                        ask_beside_letters(asker, arena, completed.input(), ++number);
                    }
                    ask_beside_letters(asker, arena, text.bytes("A").input(), ++number);
                }
            }
        }
    }
}

// After each state of the recogniser that waits for a continuation byte (each
// row's lead and continuation bytes read so far, each at an end of its range),
// every byte: the input ended there, and completed with the first byte of each
// later range.
inline void every_byte_after_each_state(const Family &, const Arena &arena, unsigned long long,
                                        Asker &asker)
{
    std::size_t number = 0;
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        for (std::size_t read = 1; read < row.length; ++read) {
            for (unsigned ends = 0; ends < (1U << read); ++ends) {
                bool repeated = false;
                for (std::size_t n = 0; n < read; ++n) {
                    repeated = repeated ||
                               ((ends >> n & 1U) != 0 && row.bytes[n].first == row.bytes[n].last);
                }
                if (repeated) {
                    continue; // the same prefix as with that byte's other end
                }
                for (unsigned byte = 0; byte <= 0xFF; ++byte) {
                    Text text(arena.at(0));
                    for (std::size_t n = 0; n < read; ++n) {
                        text.byte((ends >> n & 1U) != 0 ? row.bytes[n].last : row.bytes[n].first);
                    }
                    text.byte(byte);
                    ask_beside_letters(asker, arena, text.input(), ++number);
                    if (read + 1 < row.length) {
                        for (std::size_t n = read + 1; n < row.length; ++n) {
                            text.byte(row.bytes[n].first);
                        }
                        ask_beside_letters(asker, arena, text.input(), ++number);
                    }
                }
            }
        }
    }
}

// Text of each kind of character alone, more than 65,536 of them: a count kept
// in 16 bits overflows.
inline void each_character_past_65536(const Family &, const Arena &arena, unsigned long long,
                                      Asker &asker)
{
    std::size_t number = 0;
    for (const Bytes &character : CHARACTER_TABLE) {
        Text text(arena.at(0));
        for (std::size_t n = 0; n <= 65536; ++n) {
            text.bytes(character.view());
        }
        asker.ask_plainly(text.input(), ++number);
    }
}

// A long input whose reading is known as it is made: measured, and converted
// into one unit a byte (encoding, three bytes a unit) where that fits the
// survey's buffer.
template <class Direction>
CallOf<Direction> measured_and_converted(const InputOf<Direction> &input,
                                         const typename Direction::Reading &known)
{
    CallOf<Direction> call;
    call.input = input;
    call.known = &known;
    if (input.size * Direction::MOST_PER_GIVEN <= UNITS_ROOM) {
        call.rooms[1] = Room::one_a_byte;
        call.room_count = 2;
    }
    return call;
}

// Across each power-of-two edge from 1 KiB to 16 MiB, so that a block, word,
// chunk or window of any such size has sequences across its edge: well-formed
// text with a character of four bytes across every edge at each phase, and a
// surrogate across each edge after its first and second byte. Each is made of
// letters around the sequences, so what Unicode requires is known as it is
// made; those that fit the survey's buffer are converted too, into one unit a
// byte, and well-formed text past 64 KiB into one unit less than it needs.
inline void across_every_power_of_two(const Family &, const Arena &arena, unsigned long long,
                                      Asker &asker)
{
    constexpr std::size_t FIRST = 10;
    constexpr std::size_t LAST = 24;
    constexpr std::string_view CHARACTER = "\xF0\x9F\x98\x80";
    std::size_t number = 0;
    // Past 2^24 units too, where a count kept in 24 bits wraps.
    const std::size_t size = (std::size_t{1} << LAST) + 32 * 1024;
    for (std::size_t phase = 0; phase < CHARACTER.size(); ++phase) {
        unsigned char *const start = arena.at(0);
        std::memset(start, 'A', size);
        for (std::size_t power = FIRST; power <= LAST; ++power) {
            std::memcpy(start + (std::size_t{1} << power) - phase, CHARACTER.data(),
                        CHARACTER.size());
        }
        // Each character is four bytes and two units.
        const utf8::Reading known = {true, size - 2 * (LAST - FIRST + 1)};
        Call call;
        call.input = {start, size};
        call.known = &known;
        asker.ask(std::span<const Call>(&call, 1), ++number);
    }
    for (std::size_t phase = 1; phase < HIGH_SURROGATE.size(); ++phase) {
        for (std::size_t power = FIRST; power <= LAST; ++power) {
            const std::size_t at = (std::size_t{1} << power) - phase;
            const Input input =
                Text(arena.at(0)).letter_a(at).bytes(HIGH_SURROGATE).letter_a(4).input();
            utf8::Reading known = {false, at};
            known.ill_formed_at = at + 1;
            known.sequence_at = at;
            const Call call = measured_and_converted(input, known);
            asker.ask(std::span<const Call>(&call, 1), ++number);
        }
    }
    for (std::size_t power = 16; (std::size_t{1} << power) < UNITS_ROOM; ++power) {
        Call call;
        call.input = Text(arena.at(0)).letter_a((std::size_t{1} << power) + 1).input();
        call.rooms[1] = Room::one_less;
        call.rooms[2] = Room::one_a_byte;
        call.room_count = 3;
        asker.ask(std::span<const Call>(&call, 1), ++number);
    }
}

// A surrogate across every multiple of 4 KiB up to 64 KiB, after its first and
// second byte, letters around it: the sizes between powers of two, where a
// converter's blocks, pages and buffers end too; its length given, and -1.
inline void across_every_multiple_of_4k(const Family &, const Arena &arena, unsigned long long,
                                        Asker &asker)
{
    std::size_t number = 0;
    for (std::size_t edge = 4 * 1024; edge <= 64 * 1024; edge += 4 * 1024) {
        for (std::size_t phase = 1; phase < HIGH_SURROGATE.size(); ++phase) {
            Text text(arena.at(0));
            text.letters(edge - phase).bytes(HIGH_SURROGATE).letters(4);
            asker.ask_plainly(text.input(), ++number);
            Input terminated = text.byte(0).input();
            terminated.to_terminator = true;
            asker.ask_plainly(terminated, ++number);
        }
    }
}

// Across the edges of pieces whose size is no power of two: 1000 and each
// power of ten to 10^7, 3 times each power of two from 256 to 1 Mi, and each
// power of two from 4 Ki to 64 Ki less 16 (a page or block less a header), where
// a converter's chunks and windows end too: a sequence cut short by a letter,
// its last byte the piece's last or its lead there, and a surrogate across the
// edge after its first and its second byte; past 1 MiB, the cut short sequence
// ending at the edge and the surrogate after its first byte. Letters around
// them, so that what Unicode requires is known as they are made.
inline void across_edges_of_other_pieces(const Family &, const Arena &arena, unsigned long long,
                                         Asker &asker)
{
    constexpr std::string_view CUT_SHORT_BY_A_LETTER = "\xE1\x80";
    std::size_t edges[5 + 13 + 5] = {1000, 10'000, 100'000, 1'000'000, 10'000'000};
    for (std::size_t power = 8; power <= 20; ++power) {
        edges[5 + power - 8] = 3 * (std::size_t{1} << power);
    }
    // A page or a block less a header of 16 bytes: 4080 to 65520.
    for (std::size_t power = 12; power <= 16; ++power) {
        edges[5 + 13 + power - 12] = (std::size_t{1} << power) - 16;
    }
    std::size_t number = 0;
    for (const std::size_t edge : edges) {
        const bool past_a_mib = edge > MIB;
        for (std::size_t phase = past_a_mib ? 2 : 1; phase <= 2; ++phase) {
            const Input input = Text(arena.at(0))
                                    .letter_a(edge - phase)
                                    .bytes(CUT_SHORT_BY_A_LETTER)
                                    .letter_a(4)
                                    .input();
            utf8::Reading known = {false, edge - phase};
            known.ill_formed_at = edge - phase + 2;
            known.sequence_at = edge - phase;
            const Call call = measured_and_converted(input, known);
            asker.ask(std::span<const Call>(&call, 1), ++number);
        }
        for (std::size_t phase = 1; phase <= (past_a_mib ? 1 : 2); ++phase) {
            const Input input =
                Text(arena.at(0)).letter_a(edge - phase).bytes(HIGH_SURROGATE).letter_a(4).input();
            utf8::Reading known = {false, edge - phase};
            known.ill_formed_at = edge - phase + 1;
            known.sequence_at = edge - phase;
            const Call call = measured_and_converted(input, known);
            asker.ask(std::span<const Call>(&call, 1), ++number);
        }
    }
}

// The families, in the order they are asked. The byte families' names are
// their rows of Table 3-7.
inline constexpr Family FAMILIES[] = {
    {"every byte in each position of", 1, every_byte_in_each_position},
    {"every byte in each position of", 2, every_byte_in_each_position},
    {"every byte in each position of", 3, every_byte_in_each_position},
    {"every byte in each position of", 4, every_byte_in_each_position},
    {"every byte in each position of", 5, every_byte_in_each_position},
    {"every byte in each position of", 6, every_byte_in_each_position},
    {"every byte in each position of", 7, every_byte_in_each_position},
    {"every byte in each position of", 8, every_byte_in_each_position},
    {"every byte alone and beside text", utf8::NO_ROW, every_byte_alone_and_beside_text},
    {"each ill-formed kind at every offset and length", utf8::NO_ROW, each_kind_at_every_offset},
    {"each ill-formed kind at every address residue", utf8::NO_ROW, each_kind_at_every_address},
    {"each ill-formed kind at the end of a page", utf8::NO_ROW, each_kind_at_the_end_of_a_page},
    {"past every power of two from 8 KiB to 4 MiB", utf8::NO_ROW, past_every_power_of_two},
    {"each kind of character and ill-formed sequence beside each character", utf8::NO_ROW,
     each_kind_after_each},
    {"each kind of character at every offset and length", utf8::NO_ROW,
     each_character_at_every_offset},
    {"every scalar value, shifted by 0 to 3 bytes", utf8::NO_ROW, every_scalar_value},
    {"every sequence of one and two bytes", utf8::NO_ROW, every_sequence_of_one_and_two_bytes},
    {"every lead byte C0..FF before one to three more bytes", utf8::NO_ROW,
     every_lead_before_more_bytes},
    {"every byte after each state of the recogniser", utf8::NO_ROW, every_byte_after_each_state},
    {"each kind of character, more than 65536 of them", utf8::NO_ROW, each_character_past_65536},
    {"across every power of two from 1 KiB to 16 MiB", utf8::NO_ROW, across_every_power_of_two},
    {"across every multiple of 4 KiB up to 64 KiB", utf8::NO_ROW, across_every_multiple_of_4k},
    {"every value of each dimension of a call, and every pair of them", utf8::NO_ROW,
     every_pair_of_dimensions},
    {"random texts", utf8::NO_ROW, random_texts, true},
    {"across edges of pieces of 1000 bytes, 10^4 to 10^7, 3 times 2^8 to 2^20 and 2^12 to 2^16 "
     "less 16",
     utf8::NO_ROW, across_edges_of_other_pieces},
    {"every triple of address, length form, room and output offset", utf8::NO_ROW,
     every_triple_where_memory_faults_live},
    {"each size past 64 KiB and past 1 MiB in each length form, ending each way", utf8::NO_ROW,
     each_large_size_in_each_form},
    {"sizes past 8 KiB and past 64 KiB, each with every value of each other dimension",
     utf8::NO_ROW, each_size_with_every_value},
};

} // namespace conformance
