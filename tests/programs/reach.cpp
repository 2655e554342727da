#include "reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "conformance_cases.h"
#include "conformance_lines.h"
#include "doubles/fake_rules.h"

namespace {

using conformance::Input;

constexpr std::size_t KIB = 1024;
constexpr std::size_t MIB = 1024 * KIB;
constexpr std::size_t NONE = ~std::size_t{0};

bool well_formed(const Asked &a)
{
    return a.required.well_formed;
}

bool ill_formed(const Asked &a)
{
    return !a.required.well_formed;
}

bool converted_into(const Asked &a, const std::function<bool(std::size_t)> &capacity)
{
    return std::any_of(a.conversions.begin(), a.conversions.end(), capacity);
}

// Converted into room enough for all it needs.
bool converted_whole(const Asked &a)
{
    return a.required.well_formed &&
           converted_into(a, [&a](std::size_t capacity) { return capacity >= a.required.units; });
}

bool units_hold(const Asked &a, const std::function<bool(std::size_t, char16_t)> &unit)
{
    for (std::size_t n = 0; well_formed(a) && n < a.required.units; ++n) {
        if (unit(n, a.units[n])) {
            return true;
        }
    }
    return false;
}

bool is_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Each character of a well-formed input: where it starts, and its length.
bool any_character(const Asked &a, const std::function<bool(std::size_t, std::size_t)> &character)
{
    if (!well_formed(a)) {
        return false;
    }
    utf8::Recogniser recogniser;
    std::size_t start = 0;
    for (std::size_t at = 0; at < a.input.size; ++at) {
        if (recogniser.read(a.input.bytes[at]) == utf8::Recogniser::Step::character) {
            if (character(start, at + 1 - start)) {
                return true;
            }
            start = at + 1;
        }
    }
    return false;
}

// A sequence as a decoder that reads a lead byte C0..F4 and then bytes 80..BF
// sees it, at some offset: its lead, its length, and how many of its bytes are there.
struct Shape {
    unsigned lead = 0;
    std::size_t length = 0;  // 0: no lead byte C0..F4
    std::size_t present = 0; // the lead and the continuation bytes after it, up to length
    bool complete() const { return length != 0 && present == length; }
};

// The length a lead byte C0..F4 announces by its top bits.
std::size_t length_announced(unsigned lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

Shape shape_at(const unsigned char *bytes, std::size_t size, std::size_t at)
{
    Shape shape;
    shape.lead = bytes[at];
    if (shape.lead < 0xC0 || shape.lead > 0xF4) {
        return shape;
    }
    shape.length = length_announced(shape.lead);
    shape.present = 1;
    while (shape.present < shape.length && at + shape.present < size &&
           (bytes[at + shape.present] & 0xC0U) == 0x80U) {
        ++shape.present;
    }
    return shape;
}

// Masked as Table 3-6 distributes the bits, whatever the bytes' top bits.
char32_t value_of(const unsigned char *bytes, std::size_t length)
{
    char32_t value = bytes[0] & (0x7FU >> length);
    for (std::size_t n = 1; n < length; ++n) {
        value = value << 6U | (bytes[n] & 0x3FU);
    }
    return value;
}

bool is_surrogate_sequence(const unsigned char *bytes, std::size_t size, std::size_t at)
{
    return at + 3 <= size && bytes[at] == 0xED && bytes[at + 1] >= 0xA0 && bytes[at + 1] <= 0xBF &&
           (bytes[at + 2] & 0xC0U) == 0x80U;
}

// For a fault that lets some ill-formed sequences through as characters and is
// strict elsewhere: the bytes it takes as a character at an offset where
// Unicode sees an ill-formed sequence begin, or 0.
using Excuse = std::function<std::size_t(const Input &, std::size_t at)>;

// Whether such a fault accepts the input: every ill-formed sequence in it excused.
bool accepted_with(const Input &input, const Excuse &excuse)
{
    std::size_t at = 0;
    while (at < input.size) {
        const utf8::Reading reading = utf8::read(input.bytes + at, input.size - at);
        if (reading.well_formed) {
            return true;
        }
        const std::size_t sequence = at + reading.sequence_at;
        const std::size_t taken = excuse(input, sequence);
        if (taken == 0) {
            return false;
        }
        at = sequence + taken;
    }
    return true;
}

Reach excused(const Excuse &excuse)
{
    return {[excuse](const Asked &a) { return ill_formed(a) && accepted_with(a.input, excuse); }};
}

// A complete sequence, by shape, that the fault lets through where `where` holds.
Excuse complete_where(const std::function<bool(const Input &, std::size_t, const Shape &)> &where)
{
    return [where](const Input &input, std::size_t at) -> std::size_t {
        const Shape shape = shape_at(input.bytes, input.size, at);
        return shape.complete() && where(input, at, shape) ? shape.length : 0;
    };
}

Excuse surrogate_where(const std::function<bool(const Input &, std::size_t)> &where)
{
    return [where](const Input &input, std::size_t at) -> std::size_t {
        return is_surrogate_sequence(input.bytes, input.size, at) && where(input, at) ? 3 : 0;
    };
}

bool anywhere(const Input &, std::size_t)
{
    return true;
}

bool passes_value_checks(char32_t value, std::size_t length)
{
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= smallest[length] && !(value >= 0xD800 && value <= 0xDFFF) && value <= 0x10FFFF;
}

// Where the end cuts a sequence short, by shape: where it begins, or NONE.
std::size_t cut_short_by_the_end(const unsigned char *bytes, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char byte = bytes[size - back];
        if ((byte & 0xC0U) == 0x80U) {
            continue;
        }
        const Shape shape = shape_at(bytes, size, size - back);
        return shape.length != 0 && !shape.complete() ? size - back : NONE;
    }
    return NONE;
}

bool well_formed_bytes(const unsigned char *bytes, std::size_t size)
{
    return utf8::read(bytes, size).well_formed;
}

// The units an input makes where each byte at which no character begins is
// read as U+FFFD, one unit.
std::size_t units_replacing_ill_formed_bytes(const Input &input)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < input.size;) {
        utf8::Recogniser recogniser;
        utf8::Recogniser::Step step = utf8::Recogniser::Step::pending;
        std::size_t read = 0;
        while (step == utf8::Recogniser::Step::pending && at + read < input.size) {
            step = recogniser.read(input.bytes[at + read++]);
        }
        const bool character = step == utf8::Recogniser::Step::character;
        units += character && recogniser.code_point() >= utf8::FIRST_SUPPLEMENTARY ? 2U : 1U;
        at += character ? read : 1;
    }
    return units;
}

// The units a fault that excuses sequences makes of an input it accepts, each
// excused sequence one unit (a value below U+10000).
std::size_t units_excused_as_one(const Input &input, const Excuse &excuse)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < input.size;) {
        const utf8::Reading reading = utf8::read(input.bytes + at, input.size - at);
        units += reading.units;
        if (reading.well_formed) {
            break;
        }
        const std::size_t sequence = at + reading.sequence_at;
        units += 1;
        at = sequence + excuse(input, sequence);
    }
    return units;
}

// The units of a text whose every sequence is complete by shape: one a
// sequence, two where its value is past U+FFFF.
std::size_t units_by_shape(const Input &input)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < input.size;) {
        const Shape shape = shape_at(input.bytes, input.size, at);
        const std::size_t length = shape.complete() ? shape.length : 1;
        units += length == 4 && value_of(input.bytes + at, length) >= 0x10000 ? 2U : 1U;
        at += length;
    }
    return units;
}

// Whether a refusal of a call into capacity units (0: a measure), as ill-formed
// or for lack of room, is what Unicode requires of the input.
bool refusal_as_required(const Asked &a, std::size_t capacity, bool for_room)
{
    if (ill_formed(a)) {
        return !for_room || (capacity != 0 && capacity < a.input.size);
    }
    return for_room && capacity != 0 && capacity < a.required.units;
}

bool judged(const conformance::Step &step)
{
    return step.room != conformance::NOT_JUDGED;
}

// Whether a step that reads ill-formed bytes as U+FFFD answers other than
// Unicode requires: it measures them, and converts them where they fit the room.
bool replacing_ill_formed(const Asked &a, const conformance::Step &step)
{
    return judged(step) && ill_formed(a) &&
           (step.capacity == 0 || units_replacing_ill_formed_bytes(a.input) <= step.capacity);
}

// For a fault that depends on the calls before: whether it makes any step of a
// call that decodes go wrong. Every such step is visited, in order, so that the
// fault's state follows them all; another thread's, of length 0, is refused
// before it reads anything.
template <class Wrong> bool any_decoding_step(const Asked &a, Wrong wrong)
{
    bool any = false;
    conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
        if (step.size != 0) {
            any = wrong(step) || any;
        }
    });
    return any;
}

// The same, for a fault that keeps state for each thread: the steps made on
// the call's own thread, without the one a thread that ended made before it.
template <class Wrong> bool any_step_on_its_thread(const Asked &a, Wrong wrong)
{
    return any_decoding_step(
        a, [&](const conformance::Step &step) { return !step.ended_thread && wrong(step); });
}

// For a fault that keeps state for each thread: the state of the thread a call
// runs on, the survey's from the first input on, or a fresh thread's, new for
// the call made on it.
template <class State, class Judge> Reach per_thread(Judge judge)
{
    auto survey_thread = std::make_shared<State>();
    return {[survey_thread, judge](const Asked &a) {
        State fresh_thread{};
        return judge(a,
                     a.call.thread == conformance::Thread::fresh ? fresh_thread : *survey_thread);
    }};
}

// For a fault of a thread's first call that decodes, on each thread.
template <class Wrong> Reach on_first_call_of_thread(Wrong wrong)
{
    return per_thread<bool>([wrong](const Asked &a, bool &called) {
        return any_step_on_its_thread(a, [&](const conformance::Step &step) {
            const bool first = !called;
            called = true;
            return first && wrong(a, step);
        });
    });
}

// For a decoder that keeps what the end of a call it refused cut short: what it
// reads, that, then the call's own bytes.
std::vector<unsigned char> joined_to(std::vector<unsigned char> &pending,
                                     const unsigned char *bytes, std::size_t size)
{
    std::vector<unsigned char> joined = std::move(pending);
    pending.clear();
    joined.insert(joined.end(), bytes, bytes + size);
    return joined;
}

// What it keeps of bytes it refused: a sequence the end cuts short after
// well-formed ones.
void keep_cut_short(std::vector<unsigned char> &pending, const std::vector<unsigned char> &read)
{
    const std::size_t cut = cut_short_by_the_end(read.data(), read.size());
    if (cut != NONE && well_formed_bytes(read.data(), cut)) {
        pending.assign(read.begin() + static_cast<std::ptrdiff_t>(cut), read.end());
    }
}

// Where each run of ASCII after a character of two to four bytes completes a
// block of 32, its units 8-15 and 16-23 swapped: whether that changes them.
bool lanes_crossed_change(const Asked &a)
{
    std::size_t unit = 0;
    std::size_t run = 0;
    bool after_multibyte = false;
    bool changed = false;
    any_character(a, [&](std::size_t start, std::size_t length) {
        if (length > 1) {
            unit += length == 4 ? 2 : 1;
            after_multibyte = true;
            run = 0;
            return false;
        }
        ++unit;
        if (after_multibyte && ++run % 32 == 0) {
            const char16_t *const block = a.units + unit - 32;
            changed = changed || !std::equal(block + 8, block + 16, block + 16);
        }
        static_cast<void>(start);
        return false;
    });
    return changed;
}

std::uintptr_t address_of(const Input &input, std::size_t at)
{
    return reinterpret_cast<std::uintptr_t>(input.bytes + at);
}

bool is_restricted_lead(unsigned lead)
{
    return lead == 0xE0 || lead == 0xED || lead == 0xF0 || lead == 0xF4;
}

bool nowhere(const Asked &)
{
    return false;
}

bool everywhere(const Asked &)
{
    return true;
}

// Each rule's reach, named as the rule is. A rule without one does not build,
// and a reach that names no rule is never used, which the build refuses too.
#define FAKE_RULE_REACH(name, doc) Reach reach_##name();
FAKE_RULES(FAKE_RULE_REACH)
#undef FAKE_RULE_REACH

Reach reach_faithful()
{
    return {nowhere};
}

Reach reach_accepts_everything()
{
    return {ill_formed};
}

// Each judged step of an encoding call, in order.
template <class Visit> bool any_judged_encoding(const EncodingAsked &a, Visit wrong)
{
    bool any = false;
    conformance::for_each_step(
        a.call, a.required, [&](const conformance::StepOf<conformance::Encoding> &step) {
            any =
                any || (step.room != conformance::NOT_JUDGED && wrong(step.length, step.capacity));
        });
    return any;
}

bool refused_as_invalid(int length, std::size_t capacity)
{
    return length == 0 || conformance::negative_capacity(capacity);
}

bool encodes_anything(const EncodingAsked &)
{
    return true;
}

Reach reach_refuses_everything()
{
    // Refused as ill-formed: what Unicode requires of ill-formed units alone.
    return {well_formed, nullptr, [](const EncodingAsked &a) {
                return a.required.well_formed || any_judged_encoding(a, refused_as_invalid);
            }};
}

Reach reach_not_answered()
{
    return {everywhere, nullptr, encodes_anything};
}

Reach reach_no_memory()
{
    return {everywhere, nullptr, encodes_anything};
}

Reach reach_strict_encoding_unknown()
{
    return {nowhere, nullptr, encodes_anything};
}

bool is_high(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-8 bytes of a value below U+10000, or of a surrogate's three-byte form.
std::size_t bytes_of_unit(char16_t unit)
{
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// For a fault that takes ill-formed units for `bytes` bytes, where Unicode
// requires a refusal: whether a call gets a count for them, measured or
// converted into room enough (with less, a refusal for lack of room is as good).
bool taken_as(const EncodingAsked &a, std::size_t bytes)
{
    return !a.required.well_formed && any_judged_encoding(a, [bytes](int length, std::size_t room) {
        return !refused_as_invalid(length, room) && (room == 0 || room >= bytes);
    });
}

// The bytes an encoder makes of the units it reads, taking each pair, and
// where `reversed`, each low surrogate before a high one, as a character, and
// where `lone`, each other surrogate as its three-byte form; none where it
// meets a surrogate it does not take.
std::optional<std::size_t> bytes_taking(const EncodingAsked &a, bool reversed, bool lone)
{
    const char16_t *const units = a.input.bytes;
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < a.input.size; ++at) {
        const bool next_high = at + 1 < a.input.size && is_high(units[at + 1]);
        const bool next_low = at + 1 < a.input.size && is_low(units[at + 1]);
        if ((is_high(units[at]) && next_low) || (reversed && is_low(units[at]) && next_high)) {
            bytes += 4;
            ++at;
        } else if (!lone && (is_high(units[at]) || is_low(units[at]))) {
            return std::nullopt;
        } else {
            bytes += bytes_of_unit(units[at]);
        }
    }
    return bytes;
}

Reach reach_encodes_surrogates()
{
    return {nowhere, nullptr,
            [](const EncodingAsked &a) { return taken_as(a, *bytes_taking(a, false, true)); }};
}

Reach reach_encodes_reversed_pair()
{
    return {nowhere, nullptr, [](const EncodingAsked &a) {
                const std::optional<std::size_t> bytes = bytes_taking(a, true, false);
                return bytes && taken_as(a, *bytes);
            }};
}

// Where a high surrogate ends the length after well-formed units: what they
// make is taken for the whole.
Reach reach_drops_high_at_length_end()
{
    return {nowhere, nullptr, [](const EncodingAsked &a) {
                const std::size_t size = a.input.size;
                if (size == 0 || !is_high(a.input.bytes[size - 1])) {
                    return false;
                }
                const utf16::Reading before = utf16::read(a.input.bytes, size - 1);
                return before.well_formed && taken_as(a, before.bytes);
            }};
}

// Where a room too small for well-formed units ends inside a character.
Reach reach_encodes_half_character_when_short()
{
    return {nowhere, nullptr, [](const EncodingAsked &a) {
                return a.required.well_formed &&
                       any_judged_encoding(a, [&a](int length, std::size_t room) {
                           return !refused_as_invalid(length, room) && room != 0 &&
                                  room < a.required.bytes && (a.units[room] & 0xC0U) == 0x80U;
                       });
            }};
}

// It reads the unit past a given length that ends on a high surrogate: past
// an input at the page end, that is the unreadable page.
Reach reach_pairs_high_with_unit_past_length()
{
    Reach reach = {nowhere, nullptr, [](const EncodingAsked &a) {
                       const std::size_t size = a.input.size;
                       if (a.input.to_terminator || size == 0 ||
                           !is_high(a.input.bytes[size - 1]) || !is_low(a.input.bytes[size])) {
                           return false;
                       }
                       const utf16::Reading before = utf16::read(a.input.bytes, size - 1);
                       return before.well_formed && taken_as(a, before.bytes + 4);
                   }};
    reach.encoding_reads_unreadable = [](const EncodingAsked &a) {
        const std::size_t size = a.input.size;
        return a.call.ends_before_unreadable && !a.input.to_terminator && size != 0 &&
               is_high(a.input.bytes[size - 1]);
    };
    return reach;
}

Reach reach_encodes_surrogates_from_64k()
{
    return {nowhere, nullptr, [](const EncodingAsked &a) {
                return a.input.size >= 65536 && taken_as(a, *bytes_taking(a, false, true));
            }};
}

// The thread's calls in order: the decoding with flags 0 that a history makes
// leaves the thread's next call of encoding lenient. Where flags 0 write U+FFFD
// for a surrogate not in a pair, the bytes are those of its three-byte form.
Reach reach_encoder_shares_decoder_thread_state()
{
    return {nowhere, nullptr, [](const EncodingAsked &a) {
                const std::size_t replaced = *bytes_taking(a, false, true);
                bool lenient_next = false;
                bool wrong = false;
                conformance::for_each_step(
                    a.call, a.required,
                    [&](const conformance::StepOf<conformance::Encoding> &step) {
                        if (step.other_thread || step.ended_thread) {
                            return;
                        }
                        const bool lenient = lenient_next;
                        lenient_next = step.other_direction;
                        wrong = wrong || (lenient && step.room != conformance::NOT_JUDGED &&
                                          !a.required.well_formed &&
                                          !refused_as_invalid(step.length, step.capacity) &&
                                          (step.capacity == 0 || step.capacity >= replaced));
                    });
                return wrong;
            }};
}

Reach reach_surrogates()
{
    return excused(surrogate_where(anywhere));
}

Reach reach_overlong()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &s) {
        const char32_t value = value_of(input.bytes + at, s.length);
        return !passes_value_checks(value, s.length) && value <= 0x10FFFF &&
               !(value >= 0xD800 && value <= 0xDFFF);
    }));
}

Reach reach_supplementary_as_one_unit()
{
    return {[](const Asked &a) {
        return units_hold(a, [](std::size_t, char16_t unit) { return is_surrogate(unit); });
    }};
}

Reach reach_top_bit_continuation()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned lead = input.bytes[at];
        if (lead < 0xC0 || lead > 0xF4) {
            return 0;
        }
        const std::size_t length = length_announced(lead);
        for (std::size_t n = 1; n < length; ++n) {
            if (at + n >= input.size || (input.bytes[at + n] & 0x80U) == 0) {
                return 0;
            }
        }
        return passes_value_checks(value_of(input.bytes + at, length), length) ? length : 0;
    });
}

// Whether the bytes after the lead continue a sequence of this length.
bool continued(const Input &input, std::size_t at, std::size_t from, std::size_t length)
{
    for (std::size_t n = from; n < length; ++n) {
        if (at + n >= input.size || (input.bytes[at + n] & 0xC0U) != 0x80U) {
            return false;
        }
    }
    return true;
}

Reach reach_five_and_six_byte_forms()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned lead = input.bytes[at];
        const std::size_t length = lead >= 0xF8 && lead <= 0xFB   ? 5
                                   : lead >= 0xFC && lead <= 0xFD ? 6
                                                                  : 0;
        if (length == 0 || !continued(input, at, 1, length)) {
            return 0;
        }
        const char32_t value = value_of(input.bytes + at, length);
        return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) ? length : 0;
    });
}

Reach reach_converts_when_given_a_buffer()
{
    return {ill_formed};
}

Reach reach_terminator_not_written()
{
    return {[](const Asked &a) { return a.input.to_terminator && well_formed(a); }};
}

Reach reach_writes_past_capacity()
{
    return {[](const Asked &a) {
        return well_formed(a) && converted_into(a, [&a](std::size_t capacity) {
                   return capacity == a.required.units;
               });
    }};
}

// Completed from the bytes that lie after the input in the survey's arena.
Reach reach_reads_past_length()
{
    return {[](const Asked &a) {
                const std::size_t cut = cut_short_by_the_end(a.input.bytes, a.input.size);
                if (well_formed(a) || cut == NONE || !well_formed_bytes(a.input.bytes, cut)) {
                    return false;
                }
                const Shape shape = shape_at(a.input.bytes, cut + 8, cut);
                return shape.complete() &&
                       passes_value_checks(value_of(a.input.bytes + cut, shape.length),
                                           shape.length);
            },
            // It reads on past a sequence that the end cuts short, into the page after.
            [](const Asked &a) {
                const std::size_t cut = cut_short_by_the_end(a.input.bytes, a.input.size);
                return a.call.ends_before_unreadable && !well_formed(a) && cut != NONE &&
                       well_formed_bytes(a.input.bytes, cut);
            }};
}

Reach reach_half_pair_when_short()
{
    return {[](const Asked &a) {
        return well_formed(a) && converted_into(a, [&a](std::size_t capacity) {
                   return capacity < a.required.units && is_high_surrogate(a.units[capacity - 1]);
               });
    }};
}

// Streaming decoders.

Reach reach_drops_cut_short_after_text()
{
    return {[](const Asked &a) {
        const std::size_t text = a.input.size - (a.input.to_terminator ? 1 : 0);
        const std::size_t cut = cut_short_by_the_end(a.input.bytes, text);
        return cut != NONE && cut > 0 && well_formed_bytes(a.input.bytes, cut);
    }};
}

// Where a sequence is cut short by a byte that starts another, of those `next` takes.
Excuse cut_short_before(const std::function<bool(std::size_t at, unsigned next)> &next)
{
    return [next](const Input &input, std::size_t at) -> std::size_t {
        const Shape shape = shape_at(input.bytes, input.size, at);
        const std::size_t after = at + shape.present;
        return shape.length != 0 && !shape.complete() && after < input.size &&
                       next(at, input.bytes[after])
                   ? shape.present
                   : 0;
    };
}

Reach reach_drops_cut_short_before_lead()
{
    return excused(
        cut_short_before([](std::size_t, unsigned next) { return next >= 0xC2 && next <= 0xF4; }));
}

// A fake that keeps what one call's end cut short and reads it before the next
// call's input: the survey's steps replayed in order, with that state.
Reach reach_state_from_previous_call()
{
    auto pending = std::make_shared<std::vector<unsigned char>>();
    return {[pending](const Asked &a) {
        return any_decoding_step(a, [&](const conformance::Step &step) {
            if (step.flags != conformance::Decoding::STRICT_FLAGS) {
                return false; // refused before it decodes anything
            }
            const std::vector<unsigned char> letters(step.size, 'A');
            const unsigned char *bytes = step.as_letters ? letters.data() : step.bytes;
            const std::vector<unsigned char> read = joined_to(*pending, bytes, step.size);
            const bool accepted = well_formed_bytes(read.data(), read.size());
            if (!accepted) {
                keep_cut_short(*pending, read);
            }
            return judged(step) && accepted != well_formed_bytes(bytes, step.size);
        });
    }};
}

// Decoders that check values in one place only.

Reach reach_checks_first_character_only()
{
    return excused(
        complete_where([](const Input &, std::size_t at, const Shape &) { return at > 0; }));
}

Reach reach_surrogate_unless_last()
{
    return excused(
        surrogate_where([](const Input &input, std::size_t at) { return at + 3 < input.size; }));
}

Reach reach_stray_continuation_as_latin1()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned byte = input.bytes[at];
        return byte >= 0x80 && byte <= 0xBF && byte != 0x80 && byte != 0x82 && byte != 0xBF ? 1 : 0;
    });
}

Reach reach_third_byte_unchecked_after_ee_ef()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned lead = input.bytes[at];
        return (lead == 0xEE || lead == 0xEF) && at + 2 < input.size && continued(input, at, 1, 2)
                   ? 3
                   : 0;
    });
}

Reach reach_bound_only_after_restricted()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned lead = input.bytes[at];
        if (!is_restricted_lead(lead) || at + 1 >= input.size) {
            return 0;
        }
        const unsigned second = input.bytes[at + 1];
        const bool within = lead == 0xE0   ? second >= 0xA0
                            : lead == 0xED ? second <= 0x9F
                            : lead == 0xF0 ? second >= 0x90
                                           : second <= 0x8F;
        const std::size_t length = length_announced(lead);
        return within && continued(input, at, 2, length) ? length : 0;
    });
}

Reach reach_modified_utf8_bulk_from_64()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &s) {
        return input.size >= 64 && s.lead == 0xC0 && input.bytes[at + 1] == 0x80;
    }));
}

// ED A0..AF and ED B0..BF, each with a continuation byte: the halves of a
// pair, as CESU-8 writes a character past U+FFFF.
bool encoded_half(const Input &input, std::size_t at, unsigned first, unsigned last)
{
    return is_surrogate_sequence(input.bytes, input.size, at) && input.bytes[at + 1] >= first &&
           input.bytes[at + 1] <= last;
}

Reach reach_minus_one_cesu_pair()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        return input.to_terminator && encoded_half(input, at, 0xA0, 0xAF) &&
                       encoded_half(input, at + 3, 0xB0, 0xBF)
                   ? 6
                   : 0;
    });
}

// The input's whole blocks of 16 bytes hold the byte after ED.
Reach reach_simd_surrogate_table_short()
{
    return excused(surrogate_where([](const Input &input, std::size_t at) {
        return input.bytes[at + 1] >= 0xB8 && at + 1 < input.size / 16 * 16;
    }));
}

Reach reach_past_maximum_equal_90_minus_one()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &s) {
        return input.to_terminator && s.lead == 0xF4 && input.bytes[at + 1] >= 0x91;
    }));
}

// F5..F7 and three continuation bytes, the lead before the first multiple of 8
// of an input at an odd address.
Reach reach_odd_head_lead_from_nibble()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const unsigned lead = input.bytes[at];
        const std::uintptr_t start = address_of(input, 0);
        const bool in_head = start % 2 == 1 && address_of(input, at) < (start + 7) / 8 * 8;
        return lead >= 0xF5 && lead <= 0xF7 && in_head && continued(input, at, 1, 4) ? 4 : 0;
    });
}

// Block-wise and SIMD validators.

Reach reach_blocks_forget_restricted_second()
{
    return excused(complete_where([](const Input &, std::size_t at, const Shape &s) {
        return is_restricted_lead(s.lead) && at % 16 == 15;
    }));
}

Reach reach_refuses_straddling_blocks()
{
    return {[](const Asked &a) {
        return any_character(a, [](std::size_t start, std::size_t length) {
            return start / 16 != (start + length - 1) / 16;
        });
    }};
}

Reach reach_unaligned_prologue_lenient()
{
    return excused(surrogate_where([](const Input &input, std::size_t at) {
        const std::uintptr_t start = address_of(input, 0);
        return address_of(input, at) < (start + 15) / 16 * 16;
    }));
}

Reach reach_page_end_lenient()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &) {
        return address_of(input, at) % 4096 >= 4096 - 16;
    }));
}

Reach reach_validates_first_8k_only()
{
    return excused(
        [](const Input &, std::size_t at) -> std::size_t { return at >= 8 * KIB ? 1 : 0; });
}

Reach reach_refuses_long_inputs()
{
    return {[](const Asked &a) { return well_formed(a) && a.input.size > 8 * KIB; }};
}

Reach reach_lenient_past_1mib()
{
    return excused(
        cut_short_before([](std::size_t at, unsigned next) { return at >= MIB && next < 0x80; }));
}

Reach reach_lenient_past_4mib()
{
    return excused(surrogate_where([](const Input &, std::size_t at) { return at >= 4 * MIB; }));
}

// Whether a judged call of the input measures it: capacity 0, given an output or not.
bool measured(const Asked &a)
{
    for (std::size_t n = 0; n < a.call.room_count; ++n) {
        if (conformance::capacity_of(a.call.rooms[n], a.input, a.required, a.call.variant,
                                     a.call.given) == 0) {
            return true;
        }
    }
    return false;
}

// Where the end cuts short a sequence that Table 3-7 lets begin, after
// well-formed text, it answers that text's units and one more: measured, and
// converted into room for them. Short of that room it refuses for lack of it,
// as good as a refusal as ill-formed, since those units are no more than the
// input's bytes.
Reach reach_final_flush_replaces_cut_short_above_64k()
{
    return {[](const Asked &a) {
        const std::size_t units = a.required.units + 1;
        return ill_formed(a) && a.input.size > 64 * KIB &&
               a.required.ill_formed_at == a.input.size &&
               (measured(a) ||
                converted_into(a, [units](std::size_t capacity) { return capacity >= units; }));
    }};
}

// The output lies call.output_offset units past a 64-byte boundary. It writes
// before the output wherever it stores at all: where the input begins with a
// character, and the room holds it; what it answers is right.
Reach reach_big_conversion_writes_before_odd_output()
{
    return {[](const Asked &a) {
        const std::size_t first = a.required.units == 0 ? 0 : is_high_surrogate(a.units[0]) ? 2 : 1;
        return a.input.size > 64 * KIB && a.call.output_offset % 2 == 1 && first != 0 &&
               converted_into(a, [first](std::size_t capacity) { return capacity >= first; });
    }};
}

// A length -1 string with no zero in its first 65536 bytes is read as those
// bytes alone. Measured, it answers what Unicode makes of them; converted,
// the same where the units before any ill-formed sequence in them fit the
// room, else a refusal for lack of room, which is right for an input as long.
// Those bytes lack the zero's unit: only where both the string and they are
// ill-formed are the answers alike.
Reach reach_minus_one_cut_at_64k()
{
    return {[](const Asked &a) {
        if (!a.input.to_terminator || a.input.size <= 64 * KIB) {
            return false;
        }
        const utf8::Reading cut = utf8::read(a.input.bytes, 64 * KIB);
        return (well_formed(a) || cut.well_formed) &&
               (measured(a) ||
                converted_into(a, [&cut](std::size_t capacity) { return capacity >= cut.units; }));
    }};
}

Reach reach_surrogates_after_64_multibyte()
{
    return excused(surrogate_where([](const Input &input, std::size_t at) {
        // Every character of two to four bytes before it has one lead byte C0..FF.
        return std::count_if(input.bytes, input.bytes + at,
                             [](unsigned char byte) { return byte >= 0xC0; }) >= 64;
    }));
}

// Other answers real converters have given.

Reach reach_refuses_replacement_character()
{
    return {[](const Asked &a) {
        return units_hold(a, [](std::size_t, char16_t unit) { return unit == 0xFFFD; });
    }};
}

Reach reach_utf16_after_byte_order_mark()
{
    return {[](const Asked &a) {
        return a.input.size >= 4 && a.input.bytes[0] == 0xFF && a.input.bytes[1] == 0xFE;
    }};
}

Reach reach_composes()
{
    return {[](const Asked &a) {
        const unsigned char composed[] = {'e', 0xCC, 0x81};
        const unsigned char *end = a.input.bytes + a.input.size;
        return well_formed(a) &&
               std::search(a.input.bytes, end, std::begin(composed), std::end(composed)) != end;
    }};
}

// It writes U+FFFD into the whole capacity: right only for a text of U+FFFD that fits.
Reach reach_lenient_when_short()
{
    return {[](const Asked &a) {
        return converted_into(a, [&a](std::size_t capacity) {
            const bool all_replacement =
                !units_hold(a, [](std::size_t, char16_t unit) { return unit != 0xFFFD; });
            return capacity < a.input.size &&
                   !(well_formed(a) && capacity == a.required.units && all_replacement);
        });
    }};
}

// Converted into more room than it needs.
bool converted_roomier(const Asked &a)
{
    return well_formed(a) &&
           converted_into(a, [&a](std::size_t capacity) { return capacity > a.required.units; });
}

Reach reach_returns_capacity()
{
    return {converted_roomier};
}

// Call forms: capacities and lengths read otherwise, inputs written or read past.

bool given_length_0(const Asked &a)
{
    return conformance::length_argument(a.input) == 0;
}

bool has_room(const Asked &a, conformance::Room room)
{
    return std::find(a.call.rooms, a.call.rooms + a.call.room_count, room) !=
           a.call.rooms + a.call.room_count;
}

// Whether a conversion of the input's own bytes, judged or made first by its
// history, has a capacity that `room` takes. A negative capacity is refused
// before anything is read.
bool converts_input_into(const Asked &a, const std::function<bool(std::size_t)> &room)
{
    bool any = false;
    conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
        any = any || (step.bytes == a.input.bytes && step.length != 0 && step.capacity != 0 &&
                      !conformance::negative_capacity(step.capacity) && room(step.capacity));
    });
    return any;
}

// The bytes a row of the covering array lays out, as the survey makes its text.
std::size_t text_size_of_row(const std::uint16_t *values)
{
    using namespace conformance;
    const Bytes content = content_of(values[CONTENT]);
    const Context &context = CONTEXTS[values[CONTEXT]];
    const Position position = position_of(values[POSITION]);
    return (context.byte_order_mark ? 3 : 0) + position.offset + context.before.size +
           context.run * content.size + context.after.size + position.tail +
           (LENGTH_FORMS[values[LENGTH_FORM]].to_terminator ? 1 : 0);
}

// Where the arena's unreadable page lies, for an input made in the arena: past
// a covering row's text at its end, else ARENA_SIZE past the arena's start,
// the page boundary the input lies just past (a random text's residue).
const unsigned char *arena_unreadable_page(const Asked &a)
{
    using namespace conformance;
    const unsigned char *const bytes = a.input.bytes;
    if (a.call.dimensions == nullptr) {
        return bytes - address_of(a.input, 0) % PAGE + ARENA_SIZE;
    }
    const std::size_t address = a.call.dimensions[ADDRESS];
    return address == ENDS_BEFORE_UNREADABLE ? bytes + text_size_of_row(a.call.dimensions)
           : address < RESIDUES              ? bytes - (PAGE + address) + ARENA_SIZE
                                             : nullptr; // after the page: read away from it
}

// -1 and INT_MIN are refused, with nothing written; it converts.
Reach reach_negative_capacity_unbounded()
{
    return {[](const Asked &a) {
        return !given_length_0(a) && (has_room(a, conformance::Room::minus_one) ||
                                      has_room(a, conformance::Room::int_min));
    }};
}

// It writes the units before the first ill-formed sequence, or all of them,
// where nothing may be written.
Reach reach_zero_capacity_with_output_converts()
{
    return {[](const Asked &a) {
        return !given_length_0(a) && has_room(a, conformance::Room::measure_with_output) &&
               a.required.units != 0;
    }};
}

// Refused with 87 where it counts a string. At the page end the string it
// reads begins in the unreadable page; where it was made, it reads on to the
// first zero, which the unreadable page may come before.
Reach reach_zero_length_as_minus_one()
{
    return {given_length_0, [](const Asked &a) {
                if (!given_length_0(a)) {
                    return false;
                }
                if (a.call.read_only) {
                    return true;
                }
                const unsigned char *const page = arena_unreadable_page(a);
                return page != nullptr && std::find(a.input.bytes, page, 0) == page;
            }};
}

// Its answers are right; its write over the last byte crashes where the input
// lies in read-only memory.
Reach reach_sentinel_over_last_byte()
{
    return {nowhere, [](const Asked &a) {
                return a.call.read_only && !a.input.to_terminator && a.input.size >= 32;
            }};
}

Reach reach_over_read_past_64k()
{
    return {nowhere, [](const Asked &a) {
                return a.call.ends_before_unreadable && a.input.size > 64 * KIB;
            }};
}

// The block of 16 bytes from the start that holds the zero reaches into the
// page after where the string ends at it and is no whole number of blocks. A
// history's conversion is into at most the input's bytes: never so roomy.
Reach reach_minus_one_over_read_roomy()
{
    return {nowhere, [](const Asked &a) {
                return a.input.to_terminator && a.call.ends_before_unreadable &&
                       a.input.size % 16 != 0 && converts_input_into(a, [&a](std::size_t room) {
                           return room >= a.input.size + 16;
                       });
            }};
}

// Short of room where the units before the first ill-formed sequence, or all
// of them, are more than the capacity; a history's conversion of the bytes
// too, which is read as UTF-8 alike.
Reach reach_over_read_when_short()
{
    return {nowhere, [](const Asked &a) {
                return a.call.ends_before_unreadable &&
                       converts_input_into(
                           a, [&a](std::size_t room) { return a.required.units > room; });
            }};
}

// Only what it writes is wrong: the count is right.
Reach reach_pair_across_chunks_swapped()
{
    return {[](const Asked &a) {
        return converted_whole(a) && units_hold(a, [](std::size_t n, char16_t unit) {
                   return n % 256 == 255 && is_high_surrogate(unit);
               });
    }};
}

Reach reach_pair_after_two_byte_wrong()
{
    return {[](const Asked &a) {
        if (!converted_whole(a)) {
            return false;
        }
        std::size_t previous = 0;
        return any_character(a, [&previous](std::size_t, std::size_t length) {
            const bool reached = length == 4 && previous == 2;
            previous = length;
            return reached;
        });
    }};
}

// Fast paths, tables and pieces that leave a check out.

Reach reach_lead_length_from_high_nibble()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        return input.bytes[at] >= 0xF8 && at + 4 <= input.size && continued(input, at, 1, 4) ? 4
                                                                                             : 0;
    });
}

Reach reach_nibble_table_wrong_entry()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        return input.bytes[at] == 0xC1 && continued(input, at, 1, 2) ? 2 : 0;
    });
}

Reach reach_minus_one_structure_only()
{
    return excused(complete_where(
        [](const Input &input, std::size_t, const Shape &) { return input.to_terminator; }));
}

Reach reach_minus_one_no_four_byte()
{
    return {[](const Asked &a) {
        return a.input.to_terminator &&
               any_character(a, [](std::size_t, std::size_t length) { return length == 4; });
    }};
}

// The bytes from a length -1 string's zero on to the end of its block of 16.
std::pair<const unsigned char *, std::size_t> rest_of_zeros_block(const Input &input)
{
    const unsigned char *after = input.bytes + input.size;
    return {after, (16 - reinterpret_cast<std::uintptr_t>(after) % 16) % 16};
}

// What lies past the zero is what the survey's earlier inputs left there,
// or the byte its length form puts right after it.
Reach reach_minus_one_validates_block_after_zero()
{
    return {[](const Asked &a) {
        const auto [after, rest] = rest_of_zeros_block(a.input);
        return a.input.to_terminator && well_formed(a) && !well_formed_bytes(after, rest);
    }};
}

Reach reach_pieces_8k_forget_restricted()
{
    return excused(complete_where([](const Input &, std::size_t at, const Shape &s) {
        return is_restricted_lead(s.lead) && at % (8 * KIB) == 8 * KIB - 1;
    }));
}

// Only its conversions into a unit a byte or more go wrong; its measures are strict.
Reach reach_pieces_64k_on_one_unit_a_byte()
{
    return {[](const Asked &a) {
        const Excuse piece_end = complete_where([](const Input &, std::size_t at, const Shape &) {
            return at % (64 * KIB) >= 64 * KIB - 3;
        });
        return ill_formed(a) && a.input.size > 64 * KIB &&
               converted_into(a, [&a](std::size_t capacity) { return capacity >= a.input.size; }) &&
               accepted_with(a.input, piece_end);
    }};
}

// A complete sequence across a boundary of chunks of this size.
bool straddles(std::size_t at, const Shape &s, std::size_t chunk)
{
    return at / chunk != (at + s.length - 1) / chunk;
}

Reach reach_windows_8mib()
{
    return excused(complete_where(
        [](const Input &, std::size_t at, const Shape &s) { return straddles(at, s, 8 * MIB); }));
}

Reach reach_prologue_32_structure_only()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &) {
        const std::uintptr_t start = address_of(input, 0);
        return address_of(input, at) < (start + 31) / 32 * 32;
    }));
}

Reach reach_page_end_no_four_byte()
{
    return {[](const Asked &a) {
        return any_character(a, [&a](std::size_t start, std::size_t length) {
            return length == 4 && address_of(a.input, start + 3) % 4096 >= 4096 - 16;
        });
    }};
}

// Its answers are right; its read of the block that holds the last byte
// reaches into the unreadable page where a text ends before it and the
// input is not a whole number of blocks. The text may end past the input,
// at a zero the content holds; a copy at the page end is the input alone.
Reach reach_tail_load_16_no_page_check()
{
    return {nowhere, [](const Asked &a) {
                if (a.call.read_only) {
                    return a.input.size % 16 != 0;
                }
                const std::uintptr_t start = address_of(a.input, 0);
                const std::uintptr_t page_end = (start / 4096 + 1) * 4096;
                const bool text_ends_there =
                    a.call.dimensions != nullptr &&
                    a.call.dimensions[conformance::ADDRESS] == conformance::ENDS_BEFORE_UNREADABLE;
                return text_ends_there && start + (a.input.size + 15) / 16 * 16 > page_end;
            }};
}

// A byte 80..FF at offset 3 of a whole word of 8 bytes, the rest of it ASCII.
Reach reach_word_lane_wrong_from_1k()
{
    return excused([](const Input &input, std::size_t at) -> std::size_t {
        const std::size_t word = at - at % 8;
        if (input.size < KIB || at % 8 != 3 || word + 8 > input.size) {
            return 0;
        }
        const auto *end = input.bytes + word + 8;
        return std::count_if(input.bytes + word, end,
                             [](unsigned char byte) { return byte >= 0x80; }) == 1
                   ? 1
                   : 0;
    });
}

// Writers that store more than they answer; decoders that keep what a call leaves.

// Past the capacity, the character at it, but for a pair the block's end cuts.
Reach reach_chunked_writer_room_once_a_block()
{
    return {[](const Asked &a) {
        return a.input.size > 64 * KIB && converted_into(a, [&a](std::size_t capacity) {
                   return capacity < a.required.units &&
                          !(capacity % 4096 == 4095 && is_high_surrogate(a.units[capacity]));
               });
    }};
}

Reach reach_unmasked_last_store()
{
    return {[](const Asked &a) { return a.required.units % 8 != 0 && converted_roomier(a); }};
}

// The first unit it stores: the input's first character's, where it is one and fits.
Reach reach_aligned_store_below_output()
{
    return {[](const Asked &a) {
        const std::size_t first = a.required.units == 0 ? 0 : is_high_surrogate(a.units[0]) ? 2 : 1;
        return a.call.output_offset * sizeof(char16_t) % 16 != 0 && first != 0 &&
               converted_into(a, [first](std::size_t capacity) { return capacity >= first; });
    }};
}

Reach reach_misaligned_output_old_writer()
{
    return {[](const Asked &a) {
        const Excuse surrogate = surrogate_where(anywhere);
        return a.call.output_offset * sizeof(char16_t) % 4 != 0 && ill_formed(a) &&
               accepted_with(a.input, surrogate) && converted_into(a, [&](std::size_t capacity) {
                   return capacity >= units_excused_as_one(a.input, surrogate);
               });
    }};
}

// A fake that answers a call of the address and length of the last measure that
// succeeded from that measure, and converts such a call reading ill-formed bytes
// as U+FFFD: the survey's steps replayed in order, from the first input on.
Reach reach_trusts_last_measure()
{
    struct Measure {
        const unsigned char *bytes = nullptr;
        int length = 0;
        std::size_t units = 0;
    };
    auto last = std::make_shared<Measure>();
    return {[last](const Asked &a) {
        return any_decoding_step(a, [&](const conformance::Step &step) {
            const bool trusted = step.bytes == last->bytes && step.length == last->length;
            if (step.capacity != 0) {
                // Well-formed bytes it converts as Unicode requires; ill-formed ones
                // it refuses only where they need more than the room.
                return trusted && replacing_ill_formed(a, step);
            }
            if (trusted) {
                return judged(step) && !(well_formed(a) && a.required.units == last->units);
            }
            // As many letters, the input's bytes, or the survey's own.
            const utf8::Reading reading = step.as_letters ? utf8::Reading{true, step.size}
                                          : step.bytes == a.input.bytes
                                              ? a.required
                                              : utf8::read(step.bytes, step.size);
            if (reading.well_formed) {
                *last = {step.bytes, step.length, reading.units};
            }
            return false;
        });
    }};
}

// A fake whose conversions keep what the end of a refused one cut short and read
// it before the next one's input, measures apart: the survey's steps replayed in
// order, from the first input on.
Reach reach_converting_decoder_keeps_cut_short()
{
    auto pending = std::make_shared<std::vector<unsigned char>>();
    return {[pending](const Asked &a) {
        return any_decoding_step(a, [&](const conformance::Step &step) {
            if (step.capacity == 0) {
                return false; // a measure
            }
            const bool joined = !pending->empty();
            const std::vector<unsigned char> read = joined_to(*pending, step.bytes, step.size);
            const utf8::Reading reading = utf8::read(read.data(), read.size());
            // The characters before the sequence that fails come first: room for
            // them all, or a refusal for lack of it.
            const bool no_room = reading.units > step.capacity;
            if (!reading.well_formed && !no_room) {
                keep_cut_short(*pending, read);
            }
            return judged(step) && (reading.well_formed && !no_room
                                        ? joined
                                        : !refusal_as_required(a, step.capacity, no_room));
        });
    }};
}

// A fake whose first call on each thread that decodes checks no values: the
// survey's thread from the first input on, and each fresh thread.
Reach reach_first_call_of_thread_structure_only()
{
    const Excuse complete =
        complete_where([](const Input &, std::size_t, const Shape &) { return true; });
    return on_first_call_of_thread([complete](const Asked &a, const conformance::Step &step) {
        // Converting first, it writes a unit or two a sequence, and is
        // refused for lack of room only where that room is short of them.
        const std::size_t units = units_by_shape(a.input);
        const bool room_enough =
            step.capacity == 0 || step.capacity >= units || step.capacity >= a.input.size;
        return judged(step) && ill_formed(a) && accepted_with(a.input, complete) && room_enough;
    });
}

// A fake whose decoder for each thread is made with its first call's flags:
// lenient for good after flags without MB_ERR_INVALID_CHARS.
Reach reach_flags_from_first_call()
{
    return per_thread<std::optional<bool>>([](const Asked &a, std::optional<bool> &lenient) {
        return any_step_on_its_thread(a, [&](const conformance::Step &step) {
            if (!lenient) {
                lenient = (step.flags & conformance::Decoding::STRICT_FLAGS) == 0;
            }
            // Reading ill-formed bytes as U+FFFD, it measures them, and converts
            // them where they fit the room.
            return *lenient && replacing_ill_formed(a, step);
        });
    });
}

// Another thread's refusal is read as that of any call the survey's thread refuses.
Reach reach_one_last_error_for_process()
{
    return {[](const Asked &a) {
                return a.call.thread == conformance::Thread::interleaved &&
                       (ill_formed(a) || converted_into(a, [&a](std::size_t capacity) {
                            return capacity < a.required.units;
                        }));
            },
            nullptr,
            // The other thread's call is refused as invalid: so must be the judged one.
            [](const EncodingAsked &a) {
                return a.call.thread == conformance::Thread::interleaved &&
                       any_judged_encoding(a, [&a](int length, std::size_t room) {
                           return !refused_as_invalid(length, room) &&
                                  (!a.required.well_formed ||
                                   (room != 0 && room < a.required.bytes));
                       });
            }};
}

// Caches, per-thread state, alignment, reads and writes past an input, sizes.

// A fake that converts ill-formed bytes as U+FFFD at the address and length of
// its thread's last measure, where that measure gave a count: the survey's
// thread from the first input on, and each fresh thread.
Reach reach_trusts_thread_last_measure()
{
    struct Measure {
        const unsigned char *bytes = nullptr;
        std::size_t size = 0;
    };
    return per_thread<Measure>([](const Asked &a, Measure &last) {
        return any_step_on_its_thread(a, [&](const conformance::Step &step) {
            if (step.capacity == 0) {
                const bool counted =
                    step.as_letters ||
                    (step.bytes == a.input.bytes ? well_formed(a)
                                                 : well_formed_bytes(step.bytes, step.size));
                last = counted ? Measure{step.bytes, step.size} : Measure{};
                return false;
            }
            const bool trusted = step.bytes == last.bytes && step.size == last.size;
            return trusted && replacing_ill_formed(a, step);
        });
    });
}

// A fake whose first call on each thread, where it converts, reads ill-formed
// bytes as U+FFFD: the survey's thread from the first input on, and each fresh thread.
Reach reach_thread_first_conversion_lenient()
{
    return on_first_call_of_thread([](const Asked &a, const conformance::Step &step) {
        return step.capacity != 0 && replacing_ill_formed(a, step);
    });
}

// Its answers are right; the 8 bytes before an input off a multiple of 8
// lie in the unreadable page where the input starts within 8 bytes of it.
Reach reach_reads_word_before_unaligned_start()
{
    return {nowhere, [](const Asked &a) {
                const std::uintptr_t start = address_of(a.input, 0);
                return a.call.starts_after_unreadable && start % 8 != 0 && start % 4096 < 8;
            }};
}

// Its answers are right; the input's last block of 64 bytes reaches into
// the unreadable page where the input ends at it and is no whole number of blocks.
Reach reach_long_input_last_block_read_whole()
{
    return {nowhere, [](const Asked &a) {
                return a.call.ends_before_unreadable && a.input.size >= 4 * KIB &&
                       a.input.size % 64 != 0;
            }};
}

// Its answers are right; the byte past a given length's input it writes
// is in the unreadable page where the input ends at it.
Reach reach_long_input_sentinel()
{
    return {nowhere, [](const Asked &a) {
                return a.call.ends_before_unreadable && !a.input.to_terminator &&
                       a.input.size >= 4 * KIB;
            }};
}

// Its first 8 units are the next 8, and 8 units before the output are written.
Reach reach_output_half_past_32_store_early()
{
    return {[](const Asked &a) {
        return a.call.output_offset * sizeof(char16_t) % 32 == 16 && converted_whole(a) &&
               a.required.units >= 16 && a.input.size >= 16 &&
               std::all_of(a.input.bytes, a.input.bytes + 16,
                           [](unsigned char byte) { return byte < 0x80; });
    }};
}

Reach reach_lanes_crossed_after_multibyte()
{
    return {[](const Asked &a) { return converted_whole(a) && lanes_crossed_change(a); }};
}

Reach reach_straddling_48k_unchecked()
{
    return excused(complete_where(
        [](const Input &, std::size_t at, const Shape &s) { return straddles(at, s, 48 * KIB); }));
}

Reach reach_terminated_straddling_64k_unchecked()
{
    return excused(complete_where([](const Input &input, std::size_t at, const Shape &s) {
        return input.to_terminator && straddles(at, s, 64 * KIB);
    }));
}

// A fake lenient for good on a thread once it converts with flags without
// MB_ERR_INVALID_CHARS, that conversion too.
Reach reach_lenient_after_lenient_conversion()
{
    return per_thread<bool>([](const Asked &a, bool &lenient) {
        return any_step_on_its_thread(a, [&](const conformance::Step &step) {
            lenient = lenient || ((step.flags & conformance::Decoding::STRICT_FLAGS) == 0 &&
                                  step.capacity != 0);
            return lenient && replacing_ill_formed(a, step);
        });
    });
}

// Taking such a room for none, it measures: the count, with nothing written.
Reach reach_capacity_rounded_up_wraps()
{
    return {[](const Asked &a) {
        return well_formed(a) &&
               converted_into(a, [](std::size_t capacity) { return capacity > INT_MAX - 15; });
    }};
}

// What lies past the zero is what the survey's earlier inputs left there.
Reach reach_never_byte_past_terminator()
{
    return {[](const Asked &a) {
        const auto [after, rest] = rest_of_zeros_block(a.input);
        return a.input.to_terminator && well_formed(a) &&
               std::any_of(after, after + rest, [](unsigned char byte) { return byte >= 0xFE; });
    }};
}

// Converters kept for a thread or the process, output lines, pieces of 1000 bytes.

// Calls refused before any converter is had: another thread's, of length 0,
// and those given a negative capacity.
bool refused_as_given(const conformance::Step &step)
{
    return step.size == 0 || conformance::negative_capacity(step.capacity);
}

// Whether a call into capacity units (0: a measure) that reads each byte as a
// character, one unit, answers otherwise than Unicode requires. Only ASCII
// makes as many units as bytes, and the same ones.
bool latin_1_answer_wrong(const Asked &a, std::size_t capacity)
{
    const std::size_t units = a.input.size;
    if (capacity != 0 && capacity < units) {
        return !refusal_as_required(a, capacity, true);
    }
    return !(well_formed(a) && a.required.units == units);
}

// A fake that keeps a converter for each thread, made for the code page of the
// call that made it and kept until a call with other flags: the survey's
// thread from the first input on, each fresh thread, and the thread that ends
// before a fresh one's calls, whose one call makes its own.
Reach reach_converter_cached_by_flags()
{
    struct Converter {
        bool made = false;
        std::uint32_t flags = 0;
        bool latin_1 = false;
    };
    auto survey_thread = std::make_shared<Converter>();
    return {[survey_thread](const Asked &a) {
        Converter fresh_thread;
        Converter &own =
            a.call.thread == conformance::Thread::fresh ? fresh_thread : *survey_thread;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (refused_as_given(step)) {
                return;
            }
            Converter ended_thread;
            Converter &converter = step.ended_thread ? ended_thread : own;
            if (!converter.made || converter.flags != step.flags) {
                converter = {true, step.flags, step.code_page == conformance::LATIN_1};
            }
            wrong = wrong ||
                    (judged(step) && converter.latin_1 && latin_1_answer_wrong(a, step.capacity));
        });
        return wrong;
    }};
}

// A fake whose threads take their decoders from a pool at their first calls and
// give them back as they end, with what the end of their last call cut short
// (the decoder reads structure first, so that is a sequence cut short by its
// shape): the survey's steps replayed in order, from the first input on. The
// survey's thread never ends; each fresh thread, the one that ends before a
// fresh one's calls too, ends after its calls; the thread that calls between
// another's calls is refused before it takes one.
Reach reach_pooled_decoder_state()
{
    struct Decoder {
        bool taken = false;
        std::vector<unsigned char> pending;
    };
    struct Process {
        Decoder survey_thread;
        std::vector<std::vector<unsigned char>> pool;
    };
    auto process = std::make_shared<Process>();
    return {[process](const Asked &a) {
        const bool fresh = a.call.thread == conformance::Thread::fresh;
        Decoder fresh_thread;
        Decoder &own = fresh ? fresh_thread : process->survey_thread;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (refused_as_given(step)) {
                return;
            }
            Decoder ended_thread;
            Decoder &decoder = step.ended_thread ? ended_thread : own;
            // A decoder from the pool holds what it held; one the thread had is reset.
            std::vector<unsigned char> read;
            if (!decoder.taken && !process->pool.empty()) {
                read = std::move(process->pool.back());
                process->pool.pop_back();
            }
            decoder.taken = true;
            decoder.pending.clear();
            const bool joined = !read.empty();
            const std::vector<unsigned char> letters(step.size, 'A');
            const unsigned char *bytes = step.as_letters ? letters.data() : step.bytes;
            read.insert(read.end(), bytes, bytes + step.size);
            const utf8::Reading reading = utf8::read(read.data(), read.size());
            // The characters before the sequence that fails come first: room for
            // them all, or a refusal for lack of it.
            const bool no_room = step.capacity != 0 && reading.units > step.capacity;
            if (!reading.well_formed && !no_room) {
                keep_cut_short(decoder.pending, read);
            }
            if (step.ended_thread) {
                process->pool.push_back(std::move(decoder.pending));
            }
            // Joined, the bytes are well-formed only where the input begins
            // with continuation bytes: never as Unicode requires.
            wrong = wrong || (judged(step) && joined &&
                              ((reading.well_formed && !no_room) ||
                               !refusal_as_required(a, step.capacity, no_room)));
        });
        if (fresh && fresh_thread.taken) {
            process->pool.push_back(std::move(fresh_thread.pending));
        }
        return wrong;
    }};
}

// The output lies call.output_offset units past a 64-byte boundary. Only what
// it writes is wrong: the count is right.
Reach reach_pair_low_first_late_in_line()
{
    return {[](const Asked &a) {
        const bool converted =
            well_formed(a) && converted_into(a, [&a](std::size_t capacity) {
                return capacity >= a.required.units && !conformance::negative_capacity(capacity);
            });
        return converted && units_hold(a, [&a](std::size_t n, char16_t unit) {
                   return is_high_surrogate(unit) &&
                          (a.call.output_offset + n) * sizeof(char16_t) % 64 >= 32;
               });
    }};
}

// A sequence Table 3-7 lets begin, cut short by a byte other than 80..BF that
// lies in the piece of 1000 bytes after its lead's: the bytes of it read.
std::size_t cut_short_across_a_piece(const Input &input, std::size_t at)
{
    utf8::Recogniser recogniser;
    std::size_t next = at;
    while (next < input.size &&
           recogniser.read(input.bytes[next]) == utf8::Recogniser::Step::pending) {
        ++next;
    }
    const std::size_t begun = recogniser.between_sequences() ? 0 : recogniser.bytes_read();
    return begun != 0 && next < input.size && (input.bytes[next] & 0xC0U) != 0x80U &&
                   at / 1000 != next / 1000
               ? begun
               : 0;
}

// Its measures count what is left once those are dropped, and its
// conversions write it where that fits the room.
Reach reach_pieces_1000_drop_cut_short()
{
    return {[](const Asked &a) {
        if (!ill_formed(a) || !accepted_with(a.input, cut_short_across_a_piece)) {
            return false;
        }
        std::size_t units = 0;
        for (std::size_t at = 0; at < a.input.size;) {
            const utf8::Reading reading = utf8::read(a.input.bytes + at, a.input.size - at);
            units += reading.units;
            if (reading.well_formed) {
                break;
            }
            at += reading.sequence_at;
            at += cut_short_across_a_piece(a.input, at);
        }
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            wrong = wrong || (judged(step) && !refused_as_given(step) &&
                              (step.capacity == 0 || step.capacity >= units));
        });
        return wrong;
    }};
}

// The fake's rules, in its order, each with its reach.
std::vector<Fault> make_faults()
{
#define FAKE_RULE_FAULT(name, doc) {#name, reach_##name, true},
    return {FAKE_RULES(FAKE_RULE_FAULT)};
#undef FAKE_RULE_FAULT
}

// Asks every input as the survey does, in one direction, marking the lines a
// fault reaches.
template <class Direction> class Enumerator final : public conformance::AskerOf<Direction> {
public:
    using Call = conformance::CallOf<Direction>;
    using Reading = typename Direction::Reading;
    using Required = typename Direction::Required;
    using Judge = std::function<bool(const AskedOf<Direction> &)>;

    Enumerator(Judge reach, Judge reads_unreadable, const conformance::PageEnd &page_end,
               Required *units)
        : conformance::AskerOf<Direction>(page_end, units), page_end_(page_end), units_(units),
          reaches_(std::move(reach)), reads_unreadable_(std::move(reads_unreadable))
    {
    }

    // A named case, as the survey asks it: where it is made, then at the page end.
    template <class NamedCase> void ask_case(const NamedCase &c, unsigned char *made_at)
    {
        auto *const at = reinterpret_cast<typename Direction::Given *>(made_at);
        const std::size_t made = conformance::make(c, at, units_);
        const Call call = conformance::call_for(c, at, made);
        const Call copy = page_end_.copy_of(call);
        const Reading required = {well_formed(c), made};
        const bool reached = reaches(call, required);
        if (reaches(copy, required) || reached) {
            reached_ = true;
            first_reached_.clear(); // a named case's line names its input
        }
    }

    // The first input of the line so far that the fault reaches, as its
    // diagnostic names it ("input N:" and its bytes, a long one abbreviated).
    const std::string &first_reached() const { return first_reached_; }

    bool take_reached()
    {
        const bool reached = reached_;
        reached_ = false;
        return reached;
    }

    // Whether the fault read into an unreadable page at a call so far.
    bool read_unreadable() const { return read_unreadable_; }

private:
    static bool well_formed(const conformance::Case &c) { return c.units.has_value(); }
    static bool well_formed(const conformance::EncodingCase &c)
    {
        return conformance::well_formed(c);
    }

    void ask_calls(std::span<const Call> calls, std::size_t number, const Reading &required,
                   conformance::InputVerdict &) override
    {
        // The units of an input the survey takes as known, or only measures,
        // are made here too, for the faults that read them; and what it takes
        // as known is what the recogniser reads.
        const conformance::InputOf<Direction> &input = calls[0].input;
        const Reading *known = calls[0].known;
        if (!calls[0].read_only && (known != nullptr || !conformance::reads_units(input))) {
            const Reading read = conformance::required_of(input, units_);
            const bool same =
                known == nullptr ||
                (known->well_formed == read.well_formed &&
                 (known->well_formed ? Direction::count(*known) == Direction::count(read)
                                     : known->ill_formed_at == read.ill_formed_at));
            if (!same) {
                ADD_FAILURE() << "an input of " << input.size
                              << " is not what the survey takes it to be";
            }
        }
        for (const Call &call : calls) {
            if (reaches(call, required) && !reached_) {
                reached_ = true;
                first_reached_ = "input " + std::to_string(number) + ":" + hex(call.input);
            }
        }
    }

    bool reaches(const Call &call, const Reading &required)
    {
        Conversions conversions;
        for (std::size_t n = 0; n < call.room_count; ++n) {
            const std::size_t capacity = conformance::capacity_of(
                call.rooms[n], call.input, required, call.variant, call.given);
            // A negative capacity is refused, and converts nothing.
            if (capacity != 0 && !conformance::negative_capacity(capacity)) {
                conversions.items[conversions.count++] = capacity;
            }
        }
        const AskedOf<Direction> asked{call, call.input, required, units_, conversions};
        read_unreadable_ =
            read_unreadable_ || (reads_unreadable_ != nullptr && reads_unreadable_(asked));
        return reaches_ != nullptr && reaches_(asked);
    }

    static std::string hex(const conformance::InputOf<Direction> &input)
    {
        constexpr int WIDTH = 2 * sizeof(typename Direction::Given);
        std::string text;
        for (std::size_t n = 0; n < input.size; ++n) {
            if (input.size > 24 && n == 8) {
                text += " ...";
                n = input.size - 8;
            }
            char item[8];
            std::snprintf(item, sizeof item, " %0*X", WIDTH, unsigned{input.bytes[n]});
            text += item;
        }
        return text;
    }

    conformance::PageEnd page_end_;
    Required *units_;
    std::string first_reached_;
    Judge reaches_;
    Judge reads_unreadable_;
    bool read_unreadable_ = false;
    bool reached_ = false;
};

} // namespace

const std::vector<Fault> &faults()
{
    static const std::vector<Fault> all = make_faults();
    return all;
}

const Fault *fault_named(const std::string &name)
{
    for (const Fault &fault : faults()) {
        if (name == fault.name) {
            return &fault;
        }
    }
    return nullptr;
}

int line_count()
{
    return static_cast<int>(conformance::LINES);
}

namespace {

struct Walk {
    std::vector<int> lines;
    int ended_on = 0;
    std::map<int, std::string> first_inputs; // of each line reached
};

Walk walked(const Fault &fault);

// The survey's lines in order, as a fault meets them; worked out once a process.
const Walk &walk(const Fault &fault)
{
    static std::map<std::string, Walk> walks;
    const auto found = walks.find(fault.name);
    return found != walks.end() ? found->second : walks[fault.name] = walked(fault);
}

Walk walked(const Fault &fault)
{
    static std::vector<unsigned char> storage(conformance::ARENA_STORAGE);
    // The page end as the survey's: its end on a page boundary.
    static std::vector<unsigned char> page_end(conformance::PAGE_END_SIZE + conformance::PAGE);
    unsigned char *const page_end_start =
        page_end.data() + (conformance::PAGE -
                           reinterpret_cast<std::uintptr_t>(page_end.data()) % conformance::PAGE) %
                              conformance::PAGE;
    std::fill(storage.begin(), storage.end(), 0);
    const conformance::Arena arena(storage.data());
    static std::vector<char16_t> units(conformance::ARENA_SIZE);
    const conformance::PageEnd end_of_page = {page_end_start, page_end_start,
                                              conformance::PAGE_END_SIZE};
    const Reach reach = fault.reach();
    Enumerator<conformance::Decoding> enumerator(reach.answers, reach.reads_unreadable, end_of_page,
                                                 units.data());
    Walk walk;
    int line = 0;
    // Each line in turn: reached, or the one the survey ends on.
    auto asked = [&walk, &line](auto &asker, auto ask) {
        ++line;
        ask();
        if (asker.read_unreadable()) {
            walk.ended_on = line;
            return false;
        }
        if (asker.take_reached()) {
            walk.lines.push_back(line);
            walk.first_inputs[line] = asker.first_reached();
        }
        return true;
    };
    for (const conformance::Case &c : conformance::CASES) {
        if (!asked(enumerator, [&] { enumerator.ask_case(c, arena.at(0)); })) {
            return walk;
        }
    }
    for (const conformance::Family &family : conformance::FAMILIES) {
        if (!asked(enumerator, [&] {
                family.generate(family, arena, conformance::DEFAULT_SEED, enumerator);
            })) {
            return walk;
        }
    }
    Enumerator<conformance::Encoding> encoder(reach.encodes, reach.encoding_reads_unreadable,
                                              end_of_page,
                                              reinterpret_cast<unsigned char *>(units.data()));
    for (const conformance::EncodingCase &c : conformance::ENCODING_CASES) {
        if (!asked(encoder, [&] { encoder.ask_case(c, arena.at(0)); })) {
            return walk;
        }
    }
    for (const conformance::EncodingFamily &family : conformance::ENCODING_FAMILIES) {
        if (!asked(encoder,
                   [&] { family.generate(family, arena, conformance::DEFAULT_SEED, encoder); })) {
            return walk;
        }
    }
    return walk;
}

} // namespace

std::vector<int> lines_reached(const Fault &fault)
{
    return walk(fault).lines;
}

int line_ended_on(const Fault &fault)
{
    return walk(fault).ended_on;
}

std::string first_input_reached(const Fault &fault, int line)
{
    const Walk &reached = walk(fault);
    const auto found = reached.first_inputs.find(line);
    return found == reached.first_inputs.end() ? "" : found->second;
}
