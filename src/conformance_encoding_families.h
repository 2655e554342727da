// The families of strict encoding, UTF-16 to UTF-8, that strict-utf8-conformance
// asks beside its named encoding cases, each made from the definition of
// well-formed UTF-16 (src/well_formed_utf16.h) at run time and judged by its
// recogniser: every unit alone and beside each kind of surrogate, every scalar
// value at each output byte offset 0..3, text across every power of two to
// 16 MiB, and a seeded sample of random texts and calls.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conformance_encoding_dimensions.h"
#include "conformance_families.h"
#include "conformance_text.h"
#include "random.h"
#include "well_formed_utf16.h"

namespace conformance {

using EncodingFamily = FamilyOf<Encoding>;
using EncodingText = TextOf<Encoding>;
using EncodingAsker = AskerOf<Encoding>;

// Where an input starts that a high surrogate lies just before, not part of
// it: two bytes past a multiple of 4, where an aligned read of two units
// takes that one too.
inline constexpr std::size_t AFTER_A_HIGH_AT = 20 * PAGE + 2;

// Every unit 0000..FFFF alone (plainly, after letters at an address off every
// alignment, with length -1, and first before those letters, a high surrogate
// just before the input), and after and before a high and a low surrogate,
// each at an end of its range by turns.
inline void every_unit_alone_and_beside_surrogates(const EncodingFamily &, const Arena &arena,
                                                   unsigned long long, EncodingAsker &asker)
{
    std::size_t number = 0;
    for (std::size_t unit = 0; unit <= 0xFFFF; ++unit) {
        ask_beside_letters(asker, arena, EncodingText(arena.at(0)).unit(unit).input(), ++number);
        EncodingText(arena.at(AFTER_A_HIGH_AT - sizeof(char16_t))).unit(HIGH_ENDS[unit % 2]);
        asker.ask_plainly(
            EncodingText(arena.at(AFTER_A_HIGH_AT)).unit(unit).letters(LETTERS_BEFORE).input(),
            ++number);
        for (const char16_t surrogate : {HIGH_ENDS[unit % 2], LOW_ENDS[unit % 2]}) {
            asker.ask_plainly(EncodingText(arena.at(0)).unit(surrogate).unit(unit).input(),
                              ++number);
            asker.ask_plainly(EncodingText(arena.at(0)).unit(unit).unit(surrogate).input(),
                              ++number);
        }
    }
}

// Every scalar value once, in order, in one text after 0 to 3 letters, so that
// its pairs and characters of four bytes meet every phase of a block: measured,
// and converted with its output as many bytes past a 64-byte boundary.
inline void every_scalar_value_at_each_output_offset(const EncodingFamily &, const Arena &arena,
                                                     unsigned long long, EncodingAsker &asker)
{
    for (std::size_t offset = 0; offset < 4; ++offset) {
        EncodingText text(arena.at(0));
        text.letter_a(offset);
        for (const utf16::Row &row : utf16::WELL_FORMED_UTF16) {
            for (char32_t value = row.first_code_point; value <= row.last_code_point; ++value) {
                text.character(value);
            }
        }
        CallOf<Encoding> call;
        call.input = text.input();
        call.rooms[1] = Room::exact;
        call.room_count = 2;
        call.output_offset = offset;
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), offset + 1);
    }
}

// Letters with a lone surrogate at `at` (a high one before a letter, or a low
// one), measured, and converted into three bytes a unit and into the bytes a
// converter that wrote it as three would need, where those fit the buffer:
// a refusal for lack of room cannot hide that one.
inline void ask_lone_surrogate_at(EncodingAsker &asker, const Arena &arena, std::size_t at,
                                  bool high, std::size_t number)
{
    const InputOf<Encoding> input = EncodingText(arena.at(0))
                                        .letter_a(at)
                                        .unit(high ? HIGH_ENDS[0] : LOW_ENDS[1])
                                        .letter_a(4)
                                        .input();
    utf16::Reading known = {false, at};
    known.ill_formed_at = high ? at + 1 : at;
    known.sequence_at = at;
    CallOf<Encoding> call = measured_and_converted(input, known);
    if (input.size + 2 <= UNITS_ROOM) {
        call.rooms[call.room_count++] = Room::given;
        call.given = input.size + 2;
    }
    asker.ask(std::span<const CallOf<Encoding>>(&call, 1), number);
}

// Letters whose given length of `size` units ends on a high surrogate, a low
// one past it, the end in the middle of a page: a converter that reads past
// the length where the page allows pairs them. Measured, and converted into
// the bytes that pair would need.
inline void ask_high_ending_the_length(EncodingAsker &asker, const Arena &arena, std::size_t size,
                                       std::size_t number)
{
    constexpr std::size_t MID_PAGE = 1000;
    EncodingText text(arena.at(MID_PAGE));
    text.letter_a(size - 1).unit(HIGH_ENDS[size % 2]);
    const InputOf<Encoding> input = text.input();
    text.unit(LOW_ENDS[size % 2]);
    utf16::Reading known = {false, size - 1};
    known.ill_formed_at = size;
    known.sequence_at = size - 1;
    CallOf<Encoding> call;
    call.input = input;
    call.known = &known;
    if (size + 3 <= UNITS_ROOM) {
        call.rooms[1] = Room::given;
        call.given = size + 3;
        call.room_count = 2;
    }
    asker.ask(std::span<const CallOf<Encoding>>(&call, 1), number);
}

// Across each power-of-two edge from 1 KiB to 16 MiB of UTF-16, so that a
// block, word, chunk or window of any such size has a pair across its edge:
// letters with a pair beginning at every edge, and with one across every
// edge; a high surrogate alone before each edge, and a low one alone at it.
// Each is letters around the surrogates, so that what Unicode requires is
// known as it is made; those that fit the survey's buffer are converted too,
// into three bytes a unit, and letters past 64 KiB into one byte less than
// they need.
inline void across_every_power_of_two_of_units(const EncodingFamily &, const Arena &arena,
                                               unsigned long long, EncodingAsker &asker)
{
    constexpr std::size_t FIRST = 9; // 2^9 units, 1 KiB
    constexpr std::size_t LAST = 23; // 16 MiB
    constexpr std::size_t EDGES = LAST - FIRST + 1;
    std::size_t number = 0;
    const std::size_t size = (std::size_t{1} << LAST) + 16 * 1024;
    for (std::size_t phase = 0; phase < 2; ++phase) {
        auto *const units = reinterpret_cast<char16_t *>(arena.at(0));
        EncodingText(arena.at(0)).letter_a(size);
        for (std::size_t power = FIRST; power <= LAST; ++power) {
            char16_t *const at = units + (std::size_t{1} << power) - phase;
            at[0] = HIGH_ENDS[power % 2];
            at[1] = LOW_ENDS[power % 2];
        }
        // Each pair is two units and four bytes.
        const utf16::Reading known = {true, size + 2 * EDGES};
        CallOf<Encoding> call;
        call.input = {units, size};
        call.known = &known;
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
    }
    // Past 2^23 units too: a lone high near the end, and text whose UTF-8 is
    // past 16 MiB, where a count kept in 24 bits wraps.
    {
        auto *const units = reinterpret_cast<char16_t *>(arena.at(0));
        EncodingText(arena.at(0)).letter_a(size);
        units[size - 5] = HIGH_ENDS[1];
        utf16::Reading known = {false, size - 5};
        known.ill_formed_at = size - 4;
        known.sequence_at = size - 5;
        CallOf<Encoding> call;
        call.input = {units, size};
        call.known = &known;
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
        std::fill_n(units, size, u'\u0800');
        const utf16::Reading three_bytes_each = {true, 3 * size};
        call.known = &three_bytes_each;
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
    }
    for (std::size_t power = FIRST; power <= LAST; ++power) {
        const std::size_t edge = std::size_t{1} << power;
        for (const bool high : {true, false}) {
            ask_lone_surrogate_at(asker, arena, high ? edge - 1 : edge, high, ++number);
        }
        // Where a page allows a read past the length: up to 64 Ki units.
        if (power <= 16) {
            ask_high_ending_the_length(asker, arena, edge, ++number);
        }
    }
    for (std::size_t power = 16;
         ((std::size_t{1} << power) + 1) * Encoding::MOST_PER_GIVEN <= UNITS_ROOM; ++power) {
        CallOf<Encoding> call;
        call.input = EncodingText(arena.at(0)).letter_a((std::size_t{1} << power) + 1).input();
        call.rooms[1] = Room::one_less;
        call.rooms[2] = Room::one_a_byte;
        call.room_count = 3;
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
    }
}

// A lone high surrogate before, and a lone low one at, the edges of pieces of
// UTF-16 that are no power of two: 1000 units and each power of ten to 10^6, 3
// times each power of two from 2^8 to 2^20, each power of two from 2^12 to
// 2^16 less 16, and a third of each from 2^12 to 2^22 (a piece of 4096 bytes
// of UTF-8, three a unit), where a converter's chunks and windows end too.
inline void across_edges_of_other_pieces_of_units(const EncodingFamily &, const Arena &arena,
                                                  unsigned long long, EncodingAsker &asker)
{
    std::size_t edges[4 + 13 + 5 + 11] = {1000, 10'000, 100'000, 1'000'000};
    std::size_t count = 4;
    for (std::size_t power = 8; power <= 20; ++power) {
        edges[count++] = 3 * (std::size_t{1} << power);
    }
    for (std::size_t power = 12; power <= 16; ++power) {
        edges[count++] = (std::size_t{1} << power) - 16;
    }
    for (std::size_t power = 12; power <= 22; ++power) {
        edges[count++] = (std::size_t{1} << power) / 3;
    }
    std::size_t number = 0;
    for (const std::size_t edge : edges) {
        ask_lone_surrogate_at(asker, arena, edge - 1, true, ++number);
        ask_lone_surrogate_at(asker, arena, edge, false, ++number);
    }
}

// Each ill-formed kind among characters of one to four bytes in UTF-8 (a
// letter, U+00E9, U+3042, U+1F600 as a pair) at every offset 0 to 127, with 32
// more after it, so that a block of 64 units follows: a block path that checks
// some kinds of unit alone, or carries the wrong state from a pair, meets it
// in every lane. And among characters of three and four bytes at offsets 0 to
// 15 after 8 Ki letters, where a path for long inputs takes over.
inline void each_kind_among_each_character(const EncodingFamily &, const Arena &arena,
                                           unsigned long long, EncodingAsker &asker)
{
    constexpr char32_t AMONG[] = {U'B', U'\u00E9', U'\u3042', U'\U0001F600'};
    constexpr std::size_t OFFSETS_AMONG = 128;
    constexpr std::size_t OFFSETS_PAST_8K = 16;
    Numbered<Encoding> ask(asker);
    for (const Units &kind : ILL_FORMED_UTF16_KINDS) {
        for (const char32_t character : AMONG) {
            for (std::size_t offset = 0; offset < OFFSETS_AMONG; ++offset) {
                EncodingText text(arena.at(0));
                for (std::size_t n = 0; n < offset; ++n) {
                    text.character(character);
                }
                text.given(kind.items, kind.size);
                for (std::size_t n = 0; n < 32; ++n) {
                    text.character(character);
                }
                ask(text.input());
            }
        }
    }
    std::size_t number = ILL_FORMED_UTF16_KINDS.size() * std::size(AMONG) * OFFSETS_AMONG;
    for (const Units &kind : ILL_FORMED_UTF16_KINDS) {
        for (const char32_t character : {AMONG[2], AMONG[3]}) {
            for (std::size_t offset = 0; offset < OFFSETS_PAST_8K; ++offset) {
                EncodingText text(arena.at(0));
                text.letters(SIZE_TIERS[0]);
                for (std::size_t n = 0; n < offset; ++n) {
                    text.character(character);
                }
                text.given(kind.items, kind.size);
                for (std::size_t n = 0; n < 16; ++n) {
                    text.character(character);
                }
                asker.ask_plainly(text.input(), ++number);
            }
        }
    }
}

// Texts past 64 Ki units in each length form, and past 1 Mi units given and
// -1, each ending three ways (well-formed, cut short by a high surrogate at the end, a lone high
// one in the middle), measured and converted into two rooms by turns at an output offset by turns;
// their text a letter, U+00E9, U+3042 and U+1F600 in turn, so that units and bytes part. And past
// 8 Ki and 64 Ki units, where a path for long inputs takes over, each ill-formed kind first (a long
// input's head is read apart), each kind after each character, and a character cut by the room.
inline void each_large_size_of_units_in_each_form(const EncodingFamily &, const Arena &arena,
                                                  unsigned long long, EncodingAsker &asker)
{
    constexpr std::u16string_view TURN = u"A\u00E9\u3042\U0001F600";
    constexpr std::size_t UNITS_ROOMS[] = {64 * 1024 + 1, MIB + 3};
    constexpr std::size_t ROOM_COUNT = std::size(ENCODING_ROOMS);
    std::size_t number = 0;
    for (const std::size_t size : UNITS_ROOMS) {
        for (const LengthForm &form : ENCODING_LENGTH_FORMS) {
            // Past 1 Mi units, the length given and -1 alone.
            if (size > MIB && &form != &ENCODING_LENGTH_FORMS[0] &&
                &form != &ENCODING_LENGTH_FORMS[3]) {
                continue;
            }
            for (std::size_t end = 0; end < 3; ++end) {
                EncodingText text(arena.at(0));
                const std::size_t tail = end == 1 ? 1 : 0;
                for (std::size_t made = 0; made + TURN.size() <= size - tail; made += TURN.size()) {
                    text.units(TURN);
                }
                text.letter_a(size - tail - text.input().size);
                if (end == 1) {
                    text.unit(HIGH_ENDS[0]);
                } else if (end == 2) {
                    reinterpret_cast<char16_t *>(
                        arena.at(0))[size / 2 / TURN.size() * TURN.size()] = HIGH_ENDS[1];
                }
                CallOf<Encoding> call;
                call.input = text.input(form);
                call.rooms[1] = ENCODING_ROOMS[number % ROOM_COUNT].room;
                call.rooms[2] = ENCODING_ROOMS[(number + ROOM_COUNT / 2) % ROOM_COUNT].room;
                call.room_count = 3;
                call.output_offset = (2 * number + 1) % ENCODING_OUTPUT_OFFSETS;
                asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
            }
        }
    }
    // Past 8 Ki and 64 Ki units: each kind first; each kind after each
    // character of two to four bytes; and each such character last, given one
    // to three bytes less than it needs, where only the letters may be written.
    constexpr char32_t CHARACTERS[] = {U'\u00E9', U'\u3042', U'\U0001F600'};
    for (const std::size_t size : SIZE_TIERS) {
        for (const Units &kind : ILL_FORMED_UTF16_KINDS) {
            EncodingText text(arena.at(0));
            text.given(kind.items, kind.size).letters(size);
            asker.ask_plainly(text.input(), ++number);
            for (const char32_t character : CHARACTERS) {
                EncodingText after(arena.at(0));
                after.letters(size).character(character).given(kind.items, kind.size).letters(4);
                asker.ask_plainly(after.input(), ++number);
            }
        }
        for (const char32_t character : CHARACTERS) {
            CallOf<Encoding> calls[2];
            calls[0].input = EncodingText(arena.at(0)).letters(size).character(character).input();
            calls[0].rooms[1] = Room::one_less;
            calls[0].rooms[2] = Room::two_less;
            calls[0].room_count = 3;
            calls[1].input = calls[0].input;
            calls[1].rooms[0] = Room::three_less;
            asker.ask(std::span<const CallOf<Encoding>>(calls, 2), ++number);
        }
    }
}

inline constexpr std::size_t RANDOM_UTF16_TEXTS = 3000;

// Random texts of random scalar values from every row of Table 3-5, and of
// every length in UTF-8, most short, every 1000th up to 1 Mi units; half of
// them with an ill-formed kind, or three random surrogates, somewhere. Each
// is asked as a random call: at a random even address residue, with its
// length in a random form, measured, converted into what it needs and into a
// random room at a random output offset, after a random history.
inline void random_utf16_texts(const EncodingFamily &, const Arena &arena, unsigned long long seed,
                               EncodingAsker &asker)
{
    Random random(seed);
    for (std::size_t number = 1; number <= RANDOM_UTF16_TEXTS; ++number) {
        const std::size_t most = number % 1000 == 0 ? MIB : std::size_t{1} << random.below(13);
        const std::size_t size = 1 + random.below(most);
        const std::size_t fault_at = random.below(4) < 2 ? random.below(size) : size + 1;
        EncodingText text(arena.at(2 * random.below(RESIDUES / 2)));
        std::size_t made = 0;
        while (made < size) {
            if (made >= fault_at && made < fault_at + 3) {
                if (random.below(2) == 0) {
                    const Units &kind =
                        ILL_FORMED_UTF16_KINDS[random.below(ILL_FORMED_UTF16_KINDS.size())];
                    text.given(kind.items, kind.size);
                } else {
                    for (int n = 0; n < 3; ++n) {
                        text.unit(0xD800U + random.below(0x800));
                    }
                }
                made += 3;
                continue;
            }
            // Scalar values of one, two, three and four bytes in UTF-8, the
            // last two of either row of one unit.
            // Not U+0000, which would end a text given with length -1 early.
            const char32_t firsts[] = {0x0001, 0x0080, 0x0800, 0xE000, 0x10000};
            const char32_t lasts[] = {0x007F, 0x07FF, 0xD7FF, 0xFFFF, 0x10FFFF};
            const std::size_t weights[] = {40, 15, 15, 10, 20};
            std::size_t pick = random.below(100);
            std::size_t kind = 0;
            while (pick >= weights[kind]) {
                pick -= weights[kind++];
            }
            const char32_t span = lasts[kind] - firsts[kind] + 1;
            text.character(firsts[kind] + static_cast<char32_t>(random.below(span)));
            made += kind == 4 ? 2 : 1;
        }
        const CallOf<Encoding> call = random_call<EncodingDimensions>(random, text);
        asker.ask(std::span<const CallOf<Encoding>>(&call, 1), number);
    }
}

// The families of encoding, in the order they are asked, after decoding's.
inline constexpr EncodingFamily ENCODING_FAMILIES[] = {
    {"every unit alone and beside each kind of surrogate", utf8::NO_ROW,
     every_unit_alone_and_beside_surrogates},
    {"every scalar value in UTF-16, shifted by 0 to 3 units, its output as many bytes past a "
     "boundary",
     utf8::NO_ROW, every_scalar_value_at_each_output_offset},
    {"across every power of two from 1 KiB to 16 MiB of UTF-16", utf8::NO_ROW,
     across_every_power_of_two_of_units},
    {"every value of each dimension of a call of UTF-16, and every pair of them", utf8::NO_ROW,
     every_pair_of_dimensions<EncodingDimensions>},
    {"random UTF-16 texts", utf8::NO_ROW, random_utf16_texts, true},
    {"across edges of pieces of 1000 units, 10^4 to 10^6, 3 times 2^8 to 2^20, 2^12 to 2^16 "
     "less 16 and a third of 2^12 to 2^22",
     utf8::NO_ROW, across_edges_of_other_pieces_of_units},
    {"each ill-formed kind among each character, at every offset to 127, and past 8 Ki units",
     utf8::NO_ROW, each_kind_among_each_character},
    {"each size past 64 Ki and past 1 Mi units in each length form, ending each way", utf8::NO_ROW,
     each_large_size_of_units_in_each_form},
    {"sizes past 8 Ki and past 64 Ki units, each with every value of each other dimension",
     utf8::NO_ROW, each_size_with_every_value<EncodingDimensions>},
};

} // namespace conformance
