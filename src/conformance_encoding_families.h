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

// Every unit 0000..FFFF alone (plainly, and after letters at an address off
// every alignment, with length -1), and after and before a high and a low
// surrogate, each at an end of its range by turns.
inline void every_unit_alone_and_beside_surrogates(const EncodingFamily &, const Arena &arena,
                                                   unsigned long long, EncodingAsker &asker)
{
    std::size_t number = 0;
    for (std::size_t unit = 0; unit <= 0xFFFF; ++unit) {
        ask_beside_letters(asker, arena, EncodingText(arena.at(0)).unit(unit).input(), ++number);
        for (const char16_t surrogate : {HIGH_ENDS[unit % 2], LOW_ENDS[unit % 2]}) {
            asker.ask_plainly(EncodingText(arena.at(0)).unit(surrogate).unit(unit).input(),
                              ++number);
            asker.ask_plainly(EncodingText(arena.at(0)).unit(unit).unit(surrogate).input(),
                              ++number);
        }
    }
}

// Every scalar value once, in order, in one text: measured, and converted with
// its output 0 to 3 bytes past a 64-byte boundary, the text at as many units
// past a page.
inline void every_scalar_value_at_each_output_offset(const EncodingFamily &, const Arena &arena,
                                                     unsigned long long, EncodingAsker &asker)
{
    for (std::size_t offset = 0; offset < 4; ++offset) {
        EncodingText text(arena.at(offset * sizeof(char16_t)));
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
    for (std::size_t power = FIRST; power <= LAST; ++power) {
        const std::size_t edge = std::size_t{1} << power;
        for (const bool high : {true, false}) {
            const std::size_t at = high ? edge - 1 : edge;
            const InputOf<Encoding> input = EncodingText(arena.at(0))
                                                .letter_a(at)
                                                .unit(high ? HIGH_ENDS[0] : LOW_ENDS[1])
                                                .letter_a(4)
                                                .input();
            utf16::Reading known = {false, at};
            known.ill_formed_at = high ? at + 1 : at;
            known.sequence_at = at;
            const CallOf<Encoding> call = measured_and_converted(input, known);
            asker.ask(std::span<const CallOf<Encoding>>(&call, 1), ++number);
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

inline constexpr std::size_t RANDOM_UTF16_TEXTS = 3000;

// Random texts of random scalar values from every row of Table 3-5, and of
// every length in UTF-8, most short, every 1000th up to 8 Mi units; half of
// them with an ill-formed kind, or three random surrogates, somewhere. Each
// is asked as a random call: at a random even address residue, with its
// length in a random form, measured, converted into what it needs and into a
// random room at a random output offset, after a random history.
inline void random_utf16_texts(const EncodingFamily &, const Arena &arena, unsigned long long seed,
                               EncodingAsker &asker)
{
    Random random(seed);
    for (std::size_t number = 1; number <= RANDOM_UTF16_TEXTS; ++number) {
        const std::size_t most = number % 1000 == 0 ? 8 * MIB : std::size_t{1} << random.below(13);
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
            const char32_t firsts[] = {0x0000, 0x0080, 0x0800, 0xE000, 0x10000};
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
    {"every scalar value in UTF-16, its output 0 to 3 bytes past a boundary", utf8::NO_ROW,
     every_scalar_value_at_each_output_offset},
    {"across every power of two from 1 KiB to 16 MiB of UTF-16", utf8::NO_ROW,
     across_every_power_of_two_of_units},
    {"every value of each dimension of a call of UTF-16, and every pair of them", utf8::NO_ROW,
     every_pair_of_dimensions<EncodingDimensions>},
    {"random UTF-16 texts", utf8::NO_ROW, random_utf16_texts, true},
};

} // namespace conformance
