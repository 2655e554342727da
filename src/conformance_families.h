// The families of inputs that strict-utf8-conformance asks beside its named
// cases, each made from Table 3-7 (src/well_formed_utf8.h) at run time and
// judged by its recogniser. Together they close this fault model: a converter
// whose answer depends on
//   - the byte, and the recogniser's state when it comes: every byte 00..FF in
//     every position of every row, after a valid start, then ended or completed;
//     every byte alone, after and before text, before a space and a zero;
//   - the characters just before and after: each kind of character and of
//     ill-formed sequence after and before each kind of character;
//   - the offset and the length: each kind at every offset and length up to 300
//     and around every power of two up to 4 KiB, and past every power of two
//     from 8 KiB to 4 MiB;
//   - the input's address: each kind at every residue modulo 64, and ending at
//     a page boundary (inputs sit in the survey's own page-aligned arena);
//   - the capacity given: every input is converted into the size it needs, or
//     one unit a byte, and then into one smaller, one larger by 1, 17 or 4096,
//     by turns;
//   - the call before: every input is measured again right after a call on a
//     sequence cut short;
//   - a boundary in the output: every scalar value once, in one text, shifted
//     by 0 to 3 bytes so that each character meets every alignment and each
//     pair every output unit.
// A seeded sample of random texts asks for what the model leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conformance_plan.h"
#include "well_formed_utf8.h"

namespace conformance {

inline constexpr std::size_t PAGE = 4096;
// Room for the largest input: 4 MiB and a sequence past it, or every scalar value shifted.
inline constexpr std::size_t ARENA_SIZE = 4 * MIB + 256 * 1024;
inline constexpr unsigned long long DEFAULT_SEED = 1;

// Storage an Arena can align and fill.
inline constexpr std::size_t ARENA_STORAGE = ARENA_SIZE + 2 * PAGE;

// Where inputs are made: the first page boundary in ARENA_STORAGE bytes that
// whoever asks provides, so that addresses fall alike wherever the storage lies.
class Arena {
public:
    explicit Arena(unsigned char *storage)
        : base_(storage + (PAGE - reinterpret_cast<std::uintptr_t>(storage) % PAGE) % PAGE)
    {
    }
    // Where an input starts `offset` bytes past the boundary.
    unsigned char *at(std::size_t offset) const { return base_ + offset; }

private:
    unsigned char *base_;
};

// Appends bytes to an input being made.
class Text {
public:
    explicit Text(unsigned char *start) : start_(start), end_(start) {}
    Text &ascii(std::size_t count)
    {
        std::memset(end_, 'A', count);
        end_ += count;
        return *this;
    }
    Text &bytes(std::string_view more)
    {
        std::memcpy(end_, more.data(), more.size());
        end_ += more.size();
        return *this;
    }
    Text &byte(std::size_t value)
    {
        *end_++ = static_cast<unsigned char>(value);
        return *this;
    }
    Text &character(char32_t code_point)
    {
        end_ += utf8::encode(code_point, end_);
        return *this;
    }
    Input input() const { return {start_, static_cast<std::size_t>(end_ - start_)}; }

private:
    unsigned char *start_;
    unsigned char *end_;
};

// The kinds of ill-formed sequence, each made from Table 3-7: every row's
// sequence cut short before its last byte; the byte just outside each
// restricted second-byte range (a non-shortest form, a surrogate, a value past
// U+10FFFF); the first and last continuation bytes alone; and every byte C0..FF
// that begins no row, before a continuation byte.
struct Kind {
    unsigned char bytes[4];
    std::size_t size;
    std::string_view view() const { return {reinterpret_cast<const char *>(bytes), size}; }
};

struct Kinds {
    Kind items[40];
    std::size_t count = 0;
    const Kind *begin() const { return items; }
    const Kind *end() const { return items + count; }
};

inline bool begins_a_row(unsigned byte)
{
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        if (row.bytes[0].holds(static_cast<unsigned char>(byte))) {
            return true;
        }
    }
    return false;
}

inline Kinds ill_formed_kinds()
{
    Kinds kinds;
    auto add = [&kinds](const unsigned char *bytes, std::size_t size) {
        if (kinds.count < std::size(kinds.items)) {
            Kind &kind = kinds.items[kinds.count++];
            std::memcpy(kind.bytes, bytes, size);
            kind.size = size;
        }
    };
    constexpr unsigned char CONTINUATION_FIRST = 0x80;
    constexpr unsigned char CONTINUATION_LAST = 0xBF;
    for (const utf8::Row &row : utf8::TABLE_3_7) {
        unsigned char bytes[4];
        for (std::size_t n = 0; n < 4; ++n) {
            bytes[n] = row.bytes[n].first;
        }
        if (row.length < 2) {
            continue;
        }
        add(bytes, row.length - 1);
        const utf8::ByteRange second = row.bytes[1];
        if (second.first != CONTINUATION_FIRST || second.last != CONTINUATION_LAST) {
            bytes[1] = static_cast<unsigned char>(
                second.first != CONTINUATION_FIRST ? second.first - 1 : second.last + 1);
            add(bytes, row.length);
        }
    }
    add(&CONTINUATION_FIRST, 1);
    add(&CONTINUATION_LAST, 1);
    for (unsigned byte = 0xC0; byte <= 0xFF; ++byte) {
        if (!begins_a_row(byte)) {
            // C0 AF is the non-shortest "/".
            const unsigned char bytes[] = {static_cast<unsigned char>(byte), 0xAF};
            add(bytes, 2);
        }
    }
    return kinds;
}

// The kinds of character: the first and last code point of each row of Table 3-7.
inline constexpr std::size_t CHARACTER_KINDS = 2 * std::size(utf8::TABLE_3_7);
inline constexpr char32_t character_kind(std::size_t n)
{
    const utf8::Row &row = utf8::TABLE_3_7[n / 2];
    return n % 2 == 0 ? row.first_code_point : row.last_code_point;
}

// Every offset and length up to 300, and around each power of two up to 4 KiB.
struct Offsets {
    std::size_t items[320];
    std::size_t count = 0;
    const std::size_t *begin() const { return items; }
    const std::size_t *end() const { return items + count; }
};

inline Offsets offsets()
{
    Offsets offsets;
    for (std::size_t n = 0; n < 300; ++n) {
        offsets.items[offsets.count++] = n;
    }
    for (std::size_t power = 512; power <= 4096; power *= 2) {
        for (const std::size_t near : {power - 1, power, power + 1}) {
            offsets.items[offsets.count++] = near;
        }
    }
    return offsets;
}

// A small, well-known generator (SplitMix64), the same on every platform.
class Random {
public:
    explicit Random(unsigned long long seed) : state_(seed) {}
    unsigned long long next()
    {
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15U);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
        return z ^ (z >> 31U);
    }
    // Uniform enough in 0..bound-1 for the bounds here, far below 2^32.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() >> 32U) % bound; }

private:
    unsigned long long state_;
};

// Asks a family's inputs, numbered from 1 in the order they come, each varied by its number.
class Numbered {
public:
    explicit Numbered(Asker &asker) : asker_(asker) {}
    void operator()(const Input &input)
    {
        ++number_;
        asker_.ask(input, number_, number_);
    }

private:
    Asker &asker_;
    std::size_t number_ = 0;
};

struct Family {
    std::string_view name;
    std::size_t row; // for the byte families, the row of Table 3-7; else utf8::NO_ROW
    void (*generate)(const Family &family, const Arena &arena, unsigned long long seed,
                     Asker &asker);
};

// Every byte 00..FF in each position of one row's sequences, the earlier bytes
// valid (the first or last of their range, by turns), the input ended there
// and completed with the first byte of each later range.
inline void every_byte_in_each_position(const Family &family, const Arena &arena,
                                        unsigned long long, Asker &asker)
{
    const utf8::Row &row = utf8::TABLE_3_7[family.row];
    Numbered ask(asker);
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
    Numbered ask(asker);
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
    Numbered ask(asker);
    for (const Kind &kind : ill_formed_kinds()) {
        for (const std::size_t offset : offsets()) {
            ask(Text(arena.at(0)).ascii(offset).bytes(kind.view()).input());
            ask(Text(arena.at(0)).bytes(kind.view()).ascii(offset).input());
            ask(Text(arena.at(0)).ascii(offset).bytes(kind.view()).ascii(offset % 67).input());
        }
    }
}

// Each kind at every address residue modulo 64, after each of 18 offsets, so
// that it meets every position of a block of 16 bytes wherever the input starts.
inline void each_kind_at_every_address(const Family &, const Arena &arena, unsigned long long,
                                       Asker &asker)
{
    Numbered ask(asker);
    for (const Kind &kind : ill_formed_kinds()) {
        for (std::size_t residue = 0; residue < 64; ++residue) {
            for (std::size_t offset = 0; offset < 18; ++offset) {
                ask(Text(arena.at(residue)).ascii(offset).bytes(kind.view()).ascii(3).input());
            }
        }
    }
}

// Each kind ending a text that ends at a page boundary, or one to three bytes before it.
inline void each_kind_at_the_end_of_a_page(const Family &, const Arena &arena, unsigned long long,
                                           Asker &asker)
{
    Numbered ask(asker);
    for (const Kind &kind : ill_formed_kinds()) {
        for (std::size_t offset = 0; offset < 64; ++offset) {
            const std::size_t size = offset + kind.size;
            const std::size_t short_of_the_end = offset % 4;
            Text text(arena.at(2 * PAGE - size - short_of_the_end));
            ask(text.ascii(offset).bytes(kind.view()).input());
        }
    }
}

// Past each power of two from 8 KiB to 4 MiB: by turns, a surrogate and a
// truncated sequence before text (ill-formed), or a character (well-formed).
inline void past_every_power_of_two(const Family &, const Arena &arena, unsigned long long,
                                    Asker &asker)
{
    Numbered ask(asker);
    const std::string_view after[] = {"\xED\xA0\x80",
                                      "\xE1\x80"
                                      "A",
                                      "\xE1\x80\x80"};
    std::size_t turn = 0;
    for (std::size_t power = 8 * 1024; power <= 4 * MIB; power *= 2) {
        ask(Text(arena.at(0)).ascii(power).bytes(after[turn++ % 3]).input());
    }
}

// Each kind of character after each, and each kind of ill-formed sequence after
// and before each kind of character.
inline void each_kind_after_each(const Family &, const Arena &arena, unsigned long long,
                                 Asker &asker)
{
    Numbered ask(asker);
    for (std::size_t first = 0; first < CHARACTER_KINDS; ++first) {
        for (std::size_t second = 0; second < CHARACTER_KINDS; ++second) {
            ask(Text(arena.at(0))
                    .character(character_kind(first))
                    .character(character_kind(second))
                    .input());
        }
        for (const Kind &kind : ill_formed_kinds()) {
            const char32_t character = character_kind(first);
            ask(Text(arena.at(0)).character(character).bytes(kind.view()).input());
            ask(Text(arena.at(0)).bytes(kind.view()).character(character).input());
        }
    }
}

// Each kind of character after text and before it, at every offset and length.
inline void each_character_at_every_offset(const Family &, const Arena &arena, unsigned long long,
                                           Asker &asker)
{
    Numbered ask(asker);
    for (std::size_t kind = 0; kind < CHARACTER_KINDS; ++kind) {
        for (const std::size_t offset : offsets()) {
            ask(Text(arena.at(0)).ascii(offset).character(character_kind(kind)).input());
            ask(Text(arena.at(0)).character(character_kind(kind)).ascii(offset).input());
        }
    }
}

// Every scalar value once, in order, after 0 to 3 letters.
inline void every_scalar_value(const Family &, const Arena &arena, unsigned long long, Asker &asker)
{
    for (std::size_t shift = 0; shift < 4; ++shift) {
        Text text(arena.at(0));
        text.ascii(shift);
        for (const utf8::Row &row : utf8::TABLE_3_7) {
            for (char32_t value = row.first_code_point; value <= row.last_code_point; ++value) {
                text.character(value);
            }
        }
        asker.ask(text.input(), shift + 1, shift + 1);
    }
}

inline constexpr std::size_t RANDOM_TEXTS = 3000;

// Random texts of random characters, most short, every 1000th up to 4 MiB; half
// of them with one ill-formed kind, or three random bytes, somewhere; at a
// random address, and varied at random.
inline void random_texts(const Family &, const Arena &arena, unsigned long long seed, Asker &asker)
{
    Random random(seed);
    const Kinds kinds = ill_formed_kinds();
    for (std::size_t number = 1; number <= RANDOM_TEXTS; ++number) {
        const std::size_t most = number % 1000 == 0 ? 4 * MIB : std::size_t{1} << random.below(13);
        const std::size_t size = 1 + random.below(most);
        const std::size_t fault_at = random.below(4) < 2 ? random.below(size) : size + 1;
        Text text(arena.at(random.below(64)));
        std::size_t made = 0;
        while (made < size) {
            if (made >= fault_at && made < fault_at + 4) {
                if (random.below(2) == 0) {
                    text.bytes(kinds.items[random.below(kinds.count)].view());
                } else {
                    for (int n = 0; n < 3; ++n) {
                        text.byte(0x80U + random.below(0x80));
                    }
                }
                made += 4;
                continue;
            }
            // ASCII, and characters of two, three and four bytes.
            const std::size_t weights[] = {40, 15, 25, 20};
            std::size_t pick = random.below(100);
            std::size_t length = 0;
            while (pick >= weights[length]) {
                pick -= weights[length++];
            }
            const std::size_t rows_of_length[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 3, 5}, {6, 7, 8}};
            const utf8::Row &row = utf8::TABLE_3_7[rows_of_length[length][random.below(3)]];
            const char32_t span = row.last_code_point - row.first_code_point + 1;
            text.character(row.first_code_point + static_cast<char32_t>(random.below(span)));
            made += length + 1;
        }
        asker.ask(text.input(), number, random.below(12));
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
    {"random texts", utf8::NO_ROW, random_texts},
};

// What Unicode requires of an input.
inline utf8::Reading required_of(const Input &input, char16_t *units = nullptr)
{
    return utf8::read(input.bytes, input.size, units);
}

} // namespace conformance
