#include "reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "conformance_cases.h"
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

Reaches excused(const Excuse &excuse)
{
    return [excuse](const Asked &a) { return ill_formed(a) && accepted_with(a.input, excuse); };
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

// A fake that keeps what one call's end cut short and reads it before the next
// call's input: the survey's steps replayed in order, with that state.
Reaches state_from_previous_call()
{
    auto pending = std::make_shared<std::vector<unsigned char>>();
    return [pending](const Asked &a) {
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0 || step.flags != conformance::STRICT) {
                return; // refused before it decodes anything
            }
            const std::vector<unsigned char> letters(step.size, 'A');
            const unsigned char *bytes = step.as_letters ? letters.data() : step.bytes;
            std::vector<unsigned char> effective = *pending;
            effective.insert(effective.end(), bytes, bytes + step.size);
            pending->clear();
            const bool accepted = well_formed_bytes(effective.data(), effective.size());
            const bool judged = step.room != conformance::NOT_JUDGED;
            wrong = wrong || (judged && accepted != well_formed_bytes(bytes, step.size));
            const std::size_t cut = cut_short_by_the_end(effective.data(), effective.size());
            if (!accepted && cut != NONE && well_formed_bytes(effective.data(), cut)) {
                pending->assign(effective.begin() + static_cast<std::ptrdiff_t>(cut),
                                effective.end());
            }
        });
        return wrong;
    };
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

// A fake that answers a call of the address and length of the last measure that
// succeeded from that measure, and converts such a call reading ill-formed bytes
// as U+FFFD: the survey's steps replayed in order, from the first input on.
Reaches trusts_last_measure()
{
    struct Measure {
        const unsigned char *bytes = nullptr;
        int length = 0;
        std::size_t units = 0;
    };
    auto last = std::make_shared<Measure>();
    return [last](const Asked &a) {
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0) {
                return; // refused before it decodes anything
            }
            const bool trusted = step.bytes == last->bytes && step.length == last->length;
            if (step.capacity == 0 && trusted) {
                wrong =
                    wrong || (judged(step) && !(well_formed(a) && a.required.units == last->units));
            } else if (step.capacity == 0) {
                // As many letters, the input's bytes, or the survey's own.
                const utf8::Reading reading = step.as_letters ? utf8::Reading{true, step.size}
                                              : step.bytes == a.input.bytes
                                                  ? a.required
                                                  : utf8::read(step.bytes, step.size);
                if (reading.well_formed) {
                    *last = {step.bytes, step.length, reading.units};
                }
            } else if (trusted && judged(step) && ill_formed(a)) {
                // Well-formed bytes it converts as Unicode requires; ill-formed ones
                // it refuses only where they need more than the room.
                wrong = wrong || units_replacing_ill_formed_bytes(a.input) <= step.capacity;
            }
        });
        return wrong;
    };
}

// A fake whose conversions keep what the end of a refused one cut short and read
// it before the next one's input, measures apart: the survey's steps replayed in
// order, from the first input on.
Reaches converting_decoder_keeps_cut_short()
{
    auto pending = std::make_shared<std::vector<unsigned char>>();
    return [pending](const Asked &a) {
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0 || step.capacity == 0) {
                return; // refused before it decodes anything, or a measure
            }
            const bool joined = !pending->empty();
            std::vector<unsigned char> effective = *pending;
            pending->clear();
            effective.insert(effective.end(), step.bytes, step.bytes + step.size);
            const utf8::Reading reading = utf8::read(effective.data(), effective.size());
            // The characters before the sequence that fails come first: room for
            // them all, or a refusal for lack of it.
            const bool no_room = reading.units > step.capacity;
            const std::size_t cut = cut_short_by_the_end(effective.data(), effective.size());
            if (!reading.well_formed && !no_room && cut != NONE &&
                well_formed_bytes(effective.data(), cut)) {
                pending->assign(effective.begin() + static_cast<std::ptrdiff_t>(cut),
                                effective.end());
            }
            if (judged(step)) {
                wrong = wrong || (reading.well_formed && !no_room
                                      ? joined
                                      : !refusal_as_required(a, step.capacity, no_room));
            }
        });
        return wrong;
    };
}

// A fake whose first call on each thread that decodes checks no values: the
// survey's thread from the first input on, and each fresh thread.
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

Reaches first_call_of_thread_structure_only()
{
    auto survey_thread_called = std::make_shared<bool>(false);
    const Excuse complete =
        complete_where([](const Input &, std::size_t, const Shape &) { return true; });
    return [survey_thread_called, complete](const Asked &a) {
        bool fresh_thread_called = false;
        bool &called = a.call.thread == conformance::Thread::fresh ? fresh_thread_called
                                                                   : *survey_thread_called;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0 || called) {
                return; // another thread's, refused before it decodes; or not the first
            }
            called = true;
            // Converting first, it writes a unit or two a sequence, and is
            // refused for lack of room only where that room is short of them.
            const std::size_t units = units_by_shape(a.input);
            const bool room_enough =
                step.capacity == 0 || step.capacity >= units || step.capacity >= a.input.size;
            wrong =
                judged(step) && ill_formed(a) && accepted_with(a.input, complete) && room_enough;
        });
        return wrong;
    };
}

// A fake whose decoder for each thread is made with its first call's flags:
// lenient for good after flags without MB_ERR_INVALID_CHARS.
Reaches flags_from_first_call()
{
    auto survey_thread = std::make_shared<std::optional<bool>>();
    return [survey_thread](const Asked &a) {
        std::optional<bool> fresh_thread;
        std::optional<bool> &lenient =
            a.call.thread == conformance::Thread::fresh ? fresh_thread : *survey_thread;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0) {
                return; // another thread's, refused before it decodes
            }
            if (!lenient) {
                lenient = (step.flags & conformance::STRICT) == 0;
            }
            // Reading ill-formed bytes as U+FFFD, it measures them, and converts
            // them where they fit the room.
            wrong = wrong || (judged(step) && *lenient && ill_formed(a) &&
                              (step.capacity == 0 ||
                               units_replacing_ill_formed_bytes(a.input) <= step.capacity));
        });
        return wrong;
    };
}

// A fake that converts ill-formed bytes as U+FFFD at the address and length of
// its thread's last measure, where that measure gave a count: the survey's
// thread from the first input on, and each fresh thread.
Reaches trusts_thread_last_measure()
{
    struct Measure {
        const unsigned char *bytes = nullptr;
        std::size_t size = 0;
    };
    auto survey_thread = std::make_shared<Measure>();
    return [survey_thread](const Asked &a) {
        Measure fresh_thread;
        Measure &last = a.call.thread == conformance::Thread::fresh ? fresh_thread : *survey_thread;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0) {
                return; // another thread's, refused before it decodes
            }
            if (step.capacity == 0) {
                const bool counted =
                    step.as_letters ||
                    (step.bytes == a.input.bytes ? well_formed(a)
                                                 : well_formed_bytes(step.bytes, step.size));
                last = counted ? Measure{step.bytes, step.size} : Measure{};
                return;
            }
            const bool trusted = step.bytes == last.bytes && step.size == last.size;
            wrong = wrong || (judged(step) && trusted && ill_formed(a) &&
                              units_replacing_ill_formed_bytes(a.input) <= step.capacity);
        });
        return wrong;
    };
}

// A fake whose first call on each thread, where it converts, reads ill-formed
// bytes as U+FFFD: the survey's thread from the first input on, and each fresh thread.
Reaches thread_first_conversion_lenient()
{
    auto survey_thread_called = std::make_shared<bool>(false);
    return [survey_thread_called](const Asked &a) {
        bool fresh_thread_called = false;
        bool &called = a.call.thread == conformance::Thread::fresh ? fresh_thread_called
                                                                   : *survey_thread_called;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0 || called) {
                return; // another thread's, refused before it decodes; or not the first
            }
            called = true;
            wrong = judged(step) && step.capacity != 0 && ill_formed(a) &&
                    units_replacing_ill_formed_bytes(a.input) <= step.capacity;
        });
        return wrong;
    };
}

// A fake lenient for good on a thread once it converts with flags without
// MB_ERR_INVALID_CHARS, that conversion too.
Reaches lenient_after_lenient_conversion()
{
    auto survey_thread = std::make_shared<bool>(false);
    return [survey_thread](const Asked &a) {
        bool fresh_thread = false;
        bool &lenient = a.call.thread == conformance::Thread::fresh ? fresh_thread : *survey_thread;
        bool wrong = false;
        conformance::for_each_step(a.call, a.required, [&](const conformance::Step &step) {
            if (step.size == 0) {
                return; // another thread's, refused before it decodes
            }
            lenient = lenient || ((step.flags & conformance::STRICT) == 0 && step.capacity != 0);
            wrong = wrong || (judged(step) && lenient && ill_formed(a) &&
                              (step.capacity == 0 ||
                               units_replacing_ill_formed_bytes(a.input) <= step.capacity));
        });
        return wrong;
    };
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

std::vector<Fault> make_faults()
{
    auto always = [](Reaches r) { return [r] { return r; }; };
    auto excusing = [&always](const Excuse &e) { return always(excused(e)); };
    // Each rule's reach, by the rule's name.
    struct Entry {
        const char *name;
        std::function<Reaches()> reach;
        Reaches reads_unreadable = nullptr;
    };
    const Entry reaches[] =
        {
            {"faithful", always([](const Asked &) { return false; })},
            {"accepts_everything", always(ill_formed)},
            {"refuses_everything", always(well_formed)},
            {"not_answered", always([](const Asked &) { return true; })},
            {"no_memory", always([](const Asked &) { return true; })},
            {"surrogates",
             excusing(surrogate_where([](const Input &, std::size_t) { return true; }))},
            {"overlong",
             excusing(complete_where([](const Input &input, std::size_t at, const Shape &s) {
                 const char32_t value = value_of(input.bytes + at, s.length);
                 return !passes_value_checks(value, s.length) && value <= 0x10FFFF &&
                        !(value >= 0xD800 && value <= 0xDFFF);
             }))},
            {"supplementary_as_one_unit", always([](const Asked &a) {
                 return units_hold(a,
                                   [](std::size_t, char16_t unit) { return is_surrogate(unit); });
             })},
            {"top_bit_continuation",
             excusing([](const Input &input, std::size_t at) -> std::size_t {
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
                 return passes_value_checks(value_of(input.bytes + at, length), length) ? length
                                                                                        : 0;
             })},
            {"five_and_six_byte_forms",
             excusing([](const Input &input, std::size_t at) -> std::size_t {
                 const unsigned lead = input.bytes[at];
                 const std::size_t length = lead >= 0xF8 && lead <= 0xFB   ? 5
                                            : lead >= 0xFC && lead <= 0xFD ? 6
                                                                           : 0;
                 for (std::size_t n = 1; n < length; ++n) {
                     if (at + n >= input.size || (input.bytes[at + n] & 0xC0U) != 0x80U) {
                         return 0;
                     }
                 }
                 const char32_t value = length == 0 ? 0 : value_of(input.bytes + at, length);
                 return length != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)
                            ? length
                            : 0;
             })},
            {"converts_when_given_a_buffer", always(ill_formed)},
            {"terminator_not_written",
             always([](const Asked &a) { return a.input.to_terminator && well_formed(a); })},
            {"writes_past_capacity", always([](const Asked &a) {
                 return well_formed(a) && converted_into(a, [&a](std::size_t capacity) {
                            return capacity == a.required.units;
                        });
             })},
            // Completed from the bytes that lie after the input in the survey's arena.
            {"reads_past_length", always([](const Asked &a) {
                 const std::size_t cut = cut_short_by_the_end(a.input.bytes, a.input.size);
                 if (well_formed(a) || cut == NONE || !well_formed_bytes(a.input.bytes, cut)) {
                     return false;
                 }
                 const Shape shape = shape_at(a.input.bytes, cut + 8, cut);
                 return shape.complete() &&
                        passes_value_checks(value_of(a.input.bytes + cut, shape.length),
                                            shape.length);
             }),
             // It reads on past a sequence that the end cuts short, into the page after.
             [](const Asked &a) {
                 const std::size_t cut = cut_short_by_the_end(a.input.bytes, a.input.size);
                 return a.call.ends_before_unreadable && !well_formed(a) && cut != NONE &&
                        well_formed_bytes(a.input.bytes, cut);
             }},
            {"half_pair_when_short", always([](const Asked &a) {
                 return well_formed(a) && converted_into(a, [&a](std::size_t capacity) {
                            return capacity < a.required.units &&
                                   is_high_surrogate(a.units[capacity - 1]);
                        });
             })},

            {"drops_cut_short_after_text", always([](const Asked &a) {
                 const std::size_t text = a.input.size - (a.input.to_terminator ? 1 : 0);
                 const std::size_t cut = cut_short_by_the_end(a.input.bytes, text);
                 return cut != NONE && cut > 0 && well_formed_bytes(a.input.bytes, cut);
             })},
            {"drops_cut_short_before_lead",
             excusing([](const Input &input, std::size_t at) -> std::size_t {
                 const Shape shape = shape_at(input.bytes, input.size, at);
                 const std::size_t next = at + shape.present;
                 return shape.length != 0 && !shape.complete() && next < input.size &&
                                input.bytes[next] >= 0xC2 && input.bytes[next] <= 0xF4
                            ? shape.present
                            : 0;
             })},
            {"state_from_previous_call", state_from_previous_call},
            {"checks_first_character_only",
             excusing(complete_where([](const Input &, std::size_t at,
                                        const Shape &) { return at > 0; }))},
            {"surrogate_unless_last",
             excusing(
                 surrogate_where(
                     [](const Input &input, std::size_t at) { return at + 3 < input.size; }))},
            {"stray_continuation_as_latin1",
             excusing(
                 [](const Input &input, std::size_t at) -> std::size_t {
                     const unsigned byte = input.bytes[at];
                     return byte >= 0x80 && byte <= 0xBF && byte != 0x80 && byte != 0x82 &&
                                    byte != 0xBF
                                ? 1
                                : 0;
                 })},
            {"third_byte_unchecked_after_ee_ef",
             excusing(
                 [](const Input &input, std::size_t at)
                     -> std::size_t {
                     const unsigned lead = input.bytes[at];
                     return (lead == 0xEE || lead == 0xEF) && at + 2 < input.size &&
                                    (input.bytes[at + 1] & 0xC0U) == 0x80U
                                ? 3
                                : 0;
                 })},
            {"bound_only_after_restricted",
             excusing(
                 [](const Input &input,
                    std::
                        size_t at) -> std::size_t {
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
                     for (std::size_t n = 2; n < length; ++n) {
                         if (at + n >= input.size || (input.bytes[at + n] & 0xC0U) != 0x80U) {
                             return 0;
                         }
                     }
                     return within ? length : 0;
                 })},

            {"blocks_forget_restricted_second",
             excusing(
                 complete_where(
                     [](const Input &, std::size_t at, const Shape &s) {
                         return is_restricted_lead(s.lead) && at % 16 == 15;
                     }))},
            {"refuses_straddling_blocks",
             always(
                 [](const Asked &a) {
                     return any_character(a, [](std::size_t start, std::size_t length) {
                         return start / 16 != (start + length - 1) / 16;
                     });
                 })},
            {"unaligned_prologue_lenient",
             excusing(
                 surrogate_where(
                     [](const Input &input, std::size_t at) {
                         const std::uintptr_t start = address_of(input, 0);
                         return address_of(input, at) < (start + 15) / 16 * 16;
                     }))},
            {"page_end_lenient", excusing(
                                     complete_where(
                                         [](const Input &input, std::size_t at, const Shape &) {
                                             return address_of(input, at) % 4096 >= 4096 - 16;
                                         }))},
            {"validates_first_8k_only",
             excusing([](const Input &,
                         std::size_t at) -> std::size_t { return at >= 8 * KIB ? 1 : 0; })},
            {"refuses_long_inputs",
             always([](const Asked &a) { return well_formed(a) && a.input.size > 8 * KIB; })},
            {"lenient_past_1mib", excusing(
                                      [](const Input &input, std::size_t at) -> std::size_t {
                                          const Shape shape = shape_at(input.bytes, input.size, at);
                                          const std::size_t next = at + shape.present;
                                          return at >= MIB && shape.length != 0 &&
                                                         !shape.complete() && next < input.size &&
                                                         input.bytes[next] < 0x80
                                                     ? shape.present
                                                     : 0;
                                      })},
            {"lenient_past_4mib",
             excusing(
                 surrogate_where([](const Input &, std::size_t at) { return at >= 4 * MIB; }))},
            {"surrogates_after_64_multibyte",
             excusing(
                 surrogate_where(
                     [](const Input &input, std::size_t at) {
                         // Every character of two to four bytes before it has one lead byte C0..FF.
                         return std::count_if(input.bytes, input.bytes + at,
                                              [](unsigned char byte) { return byte >= 0xC0; }) >=
                                64;
                     }))},

            {"refuses_replacement_character",
             always(
                 [](const Asked &a) {
                     return units_hold(a,
                                       [](std::size_t, char16_t unit) { return unit == 0xFFFD; });
                 })},
            {"utf16_after_byte_order_mark", always(
                                                [](const Asked &a) {
                                                    return a.input.size >= 4 &&
                                                           a.input.bytes[0] == 0xFF &&
                                                           a.input.bytes[1] == 0xFE;
                                                })},
            {"composes", always(
                             [](const Asked &a) {
                                 const unsigned char composed[] = {'e', 0xCC, 0x81};
                                 const unsigned char *end = a.input.bytes + a.input.size;
                                 return well_formed(a) &&
                                        std::search(a.input.bytes, end, std::begin(composed),
                                                    std::end(composed)) != end;
                             })},
            // It writes U+FFFD into the whole capacity: right only for a text of U+FFFD that fits.
            {"lenient_when_short",
             always(
                 [](const Asked &a) {
                     return converted_into(a, [&a](std::size_t capacity) {
                         const bool all_replacement = !units_hold(
                             a, [](std::size_t, char16_t unit) { return unit != 0xFFFD; });
                         return capacity < a.input.size &&
                                !(well_formed(a) && capacity == a.required.units &&
                                  all_replacement);
                     });
                 })},
            {"returns_capacity", always(
                                     [](const Asked &a) {
                                         return well_formed(a) &&
                                                converted_into(a, [&a](std::size_t capacity) {
                                                    return capacity > a.required.units;
                                                });
                                     })},
            // Only what it writes is wrong: the count is right.
            {"pair_across_chunks_swapped",
             always(
                 [](const Asked &a) {
                     return converted_whole(a) && units_hold(a, [](std::size_t n, char16_t unit) {
                                return n % 256 == 255 && is_high_surrogate(unit);
                            });
                 })},
            {"pair_after_two_byte_wrong",
             always(
                 [](const Asked &a) {
                     if (!converted_whole(a)) {
                         return false;
                     }
                     std::size_t previous = 0;
                     return any_character(a, [&previous](std::size_t, std::size_t length) {
                         const bool reached = length == 4 && previous == 2;
                         previous = length;
                         return reached;
                     });
                 })},

            {"lead_length_from_high_nibble",
             excusing(
                 [](const Input &input, std::
                                            size_t at) -> std::size_t {
                     if (input.bytes[at] < 0xF8 || at + 4 > input.size) {
                         return 0;
                     }
                     for (std::size_t n = 1; n < 4; ++n) {
                         if ((input.bytes[at + n] & 0xC0U) != 0x80U) {
                             return 0;
                         }
                     }
                     return 4;
                 })},
            {"nibble_table_wrong_entry", excusing(
                                             [](const Input &input, std::size_t at) -> std::size_t {
                                                 return input.bytes[at] == 0xC1 &&
                                                                at + 1 < input.size &&
                                                                (input.bytes[at + 1] & 0xC0U) ==
                                                                    0x80U
                                                            ? 2
                                                            : 0;
                                             })},
            {"minus_one_structure_only",
             excusing(
                 complete_where([](const Input &input, std::size_t,
                                   const Shape &) { return input.to_terminator; }))},
            {"minus_one_no_four_byte", always(
                                           [](const Asked &a) {
                                               return a.input.to_terminator &&
                                                      any_character(
                                                          a, [](std::size_t, std::size_t length) {
                                                              return length == 4;
                                                          });
                                           })},
            // What lies past the zero is what the survey's earlier inputs left there,
            // or the byte its length form puts right after it.
            {"minus_one_validates_block_after_zero",
             always(
                 [](const Asked &a) {
                     const unsigned char *after = a.input.bytes + a.input.size;
                     const std::size_t rest =
                         (16 - reinterpret_cast<std::uintptr_t>(after) % 16) % 16;
                     return a.input.to_terminator && well_formed(a) &&
                            !well_formed_bytes(after, rest);
                 })},
            {"pieces_8k_forget_restricted",
             excusing(
                 complete_where(
                     [](const Input &, std::size_t at, const Shape &s) {
                         return is_restricted_lead(s.lead) && at % (8 * KIB) == 8 * KIB - 1;
                     }))},
            // Only its conversions into a unit a byte or more go wrong; its measures are strict.
            {"pieces_64k_on_one_unit_a_byte",
             always(
                 [](const Asked &a) {
                     const Excuse piece_end =
                         complete_where([](const Input &, std::size_t at, const Shape &) {
                             return at % (64 * KIB) >= 64 * KIB - 3;
                         });
                     return ill_formed(a) && a.input.size > 64 * KIB &&
                            converted_into(
                                a,
                                [&a](std::size_t capacity) { return capacity >= a.input.size; }) &&
                            accepted_with(a.input, piece_end);
                 })},
            {"windows_8mib", excusing(
                                 complete_where(
                                     [](const Input &, std::size_t at, const Shape &s) {
                                         return at / (8 * MIB) != (at + s.length - 1) / (8 * MIB);
                                     }))},
            {"prologue_32_structure_only",
             excusing(
                 complete_where(
                     [](const Input &input, std::size_t at, const Shape &) {
                         const std::uintptr_t start = address_of(input, 0);
                         return address_of(input, at) < (start + 31) / 32 * 32;
                     }))},
            {"page_end_no_four_byte",
             always(
                 [](const Asked &a) {
                     return any_character(a, [&a](std::size_t start, std::size_t length) {
                         return length == 4 && address_of(a.input, start + 3) % 4096 >= 4096 - 16;
                     });
                 })},
            // Its answers are right; its read of the block that holds the last byte
            // reaches into the unreadable page where a text ends before it and the
            // input is not a whole number of blocks. The text may end past the input,
            // at a zero the content holds.
            {"tail_load_16_no_page_check", always([](const Asked &) { return false; }),
             [](const Asked &a) {
                 const std::uintptr_t start = address_of(a.input, 0);
                 const std::uintptr_t page_end = (start / 4096 + 1) * 4096;
                 const bool text_ends_there =
                     a.call.dimensions != nullptr &&
                     a.call.dimensions[conformance::ADDRESS] == conformance::ENDS_BEFORE_UNREADABLE;
                 return text_ends_there && start + (a.input.size + 15) / 16 * 16 > page_end;
             }},
            // A byte 80..FF at offset 3 of a whole word of 8 bytes, the rest of it ASCII.
            {"word_lane_wrong_from_1k",
             excusing([](
                          const Input &input,
                          std::size_t at) -> std::
                                              size_t {
                                                  const std::size_t word = at - at % 8;
                                                  if (input.size < KIB || at % 8 != 3 ||
                                                      word + 8 > input.size) {
                                                      return 0;
                                                  }
                                                  const auto *end = input.bytes + word + 8;
                                                  return std::count_if(input.bytes + word, end,
                                                                       [](unsigned char byte) {
                                                                           return byte >= 0x80;
                                                                       }) == 1
                                                             ? 1
                                                             : 0;
                                              })},
            // Past the capacity, the character at it, but for a pair the block's end cuts.
            {"chunked_writer_room_once_a_block",
             always(
                 [](const Asked &a) {
                     return a.input.size > 64 * KIB &&
                            converted_into(a, [&a](std::size_t capacity) {
                                return capacity < a.required.units &&
                                       !(capacity % 4096 == 4095 &&
                                         is_high_surrogate(a.units[capacity]));
                            });
                 })},
            {"unmasked_last_store", always(
                                        [](const Asked &a) {
                                            return well_formed(a) && a.required.units % 8 != 0 &&
                                                   converted_into(a, [&a](std::size_t capacity) {
                                                       return capacity > a.required.units;
                                                   });
                                        })},
            // The first unit it stores: the input's first character's, where it is one and fits.
            {"aligned_store_below_output",
             always(
                 [](const Asked &a) {
                     const std::size_t first = a.required.units == 0           ? 0
                                               : is_high_surrogate(a.units[0]) ? 2
                                                                               : 1;
                     return a.call.output_offset * sizeof(char16_t) % 16 != 0 && first != 0 &&
                            converted_into(
                                a, [first](std::size_t capacity) { return capacity >= first; });
                 })},
            {"misaligned_output_old_writer",
             always(
                 [](const Asked &a) {
                     const Excuse surrogate =
                         surrogate_where([](const Input &, std::size_t) { return true; });
                     return a.call.output_offset * sizeof(char16_t) % 4 != 0 && ill_formed(a) &&
                            accepted_with(a.input, surrogate) &&
                            converted_into(a, [&](std::size_t capacity) {
                                return capacity >= units_excused_as_one(a.input, surrogate);
                            });
                 })},
            {"trusts_last_measure", trusts_last_measure},
            {"converting_decoder_keeps_cut_short", converting_decoder_keeps_cut_short},
            {"first_call_of_thread_structure_only", first_call_of_thread_structure_only},
            {"flags_from_first_call", flags_from_first_call},
            // Another thread's refusal is read as that of any call the survey's thread refuses.
            {"one_last_error_for_process",
             always(
                 [](const Asked &a) {
                     return a.call.thread == conformance::Thread::interleaved &&
                            (ill_formed(a) || converted_into(a, [&a](std::size_t capacity) {
                                 return capacity < a.required.units;
                             }));
                 })},
            // Caches, per-thread state, alignment, reads and writes past an input, sizes.
            {"trusts_thread_last_measure", trusts_thread_last_measure},
            {"thread_first_conversion_lenient", thread_first_conversion_lenient},
            // Its answers are right; the 8 bytes before an input off a multiple of 8
            // lie in the unreadable page where the input starts within 8 bytes of it.
            {"reads_word_before_unaligned_start", always([](const Asked &) { return false; }),
             [](const Asked &a) {
                 const std::uintptr_t start = address_of(a.input, 0);
                 return a.call.starts_after_unreadable && start % 8 != 0 && start % 4096 < 8;
             }},
            // Its answers are right; the input's last block of 64 bytes reaches into
            // the unreadable page where the input ends at it and is no whole number of blocks.
            {"long_input_last_block_read_whole", always([](const Asked &) { return false; }),
             [](const Asked &a) {
                 return a.call.ends_before_unreadable && a.input.size >= 4 * KIB &&
                        a.input.size % 64 != 0;
             }},
            // Its answers are right; the byte past a given length's input it writes
            // is in the unreadable page where the input ends at it.
            {"long_input_sentinel", always([](const Asked &) { return false; }),
             [](const Asked &a) {
                 return a.call.ends_before_unreadable && !a.input.to_terminator &&
                        a.input.size >= 4 * KIB;
             }},
            // Its first 8 units are the next 8, and 8 units before the output are written.
            {"output_half_past_32_store_early", always([](const Asked &a) {
                 return a.call.output_offset * sizeof(char16_t) % 32 == 16 && converted_whole(a) &&
                        a.required.units >= 16 && a.input.size >= 16 &&
                        std::all_of(a.input.bytes, a.input.bytes + 16,
                                    [](unsigned char byte) { return byte < 0x80; });
             })},
            {"lanes_crossed_after_multibyte",
             always([](const Asked &a) { return converted_whole(a) && lanes_crossed_change(a); })},
            {"straddling_48k_unchecked",
             excusing(complete_where([](const Input &, std::size_t at, const Shape &s) {
                 return at / (48 * KIB) != (at + s.length - 1) / (48 * KIB);
             }))},
            {"terminated_straddling_64k_unchecked",
             excusing(complete_where([](const Input &input, std::size_t at, const Shape &s) {
                 return input.to_terminator && at / (64 * KIB) != (at + s.length - 1) / (64 * KIB);
             }))},
            {"lenient_after_lenient_conversion", lenient_after_lenient_conversion},
            // Taking such a room for none, it measures: the count, with nothing written.
            {"capacity_rounded_up_wraps", always([](const Asked &a) {
                 return well_formed(a) && converted_into(a, [](std::size_t capacity) {
                            return capacity > INT_MAX - 15;
                        });
             })},
            // What lies past the zero is what the survey's earlier inputs left there.
            {"never_byte_past_terminator", always([](const Asked &a) {
                 const unsigned char *after = a.input.bytes + a.input.size;
                 const std::size_t rest = (16 - reinterpret_cast<std::uintptr_t>(after) % 16) % 16;
                 return a.input.to_terminator && well_formed(a) &&
                        std::any_of(after, after + rest,
                                    [](unsigned char byte) { return byte >= 0xFE; });
             })},
        };

    // The fake's rules, in its order; a reach that names none comes after them.
#define FAKE_RULE_NAME(name, doc) #name,
    const char *const rules[] = {FAKE_RULES(FAKE_RULE_NAME)};
#undef FAKE_RULE_NAME
    auto same = [](const char *name, const char *other) { return std::strcmp(name, other) == 0; };
    std::vector<Fault> faults;
    for (const char *rule : rules) {
        const auto *found =
            std::find_if(std::begin(reaches), std::end(reaches),
                         [&](const Entry &reach) { return same(reach.name, rule); });
        if (found == std::end(reaches)) {
            faults.push_back({rule, std::function<Reaches()>(), true});
        } else {
            faults.push_back({rule, found->reach, true, found->reads_unreadable});
        }
    }
    for (const Entry &reach : reaches) {
        if (std::none_of(std::begin(rules), std::end(rules),
                         [&](const char *rule) { return same(rule, reach.name); })) {
            faults.push_back({reach.name, reach.reach, false, reach.reads_unreadable});
        }
    }
    return faults;
}

// Asks every input as the survey does, marking the lines a fault reaches.
class Enumerator final : public conformance::Asker {
public:
    explicit Enumerator(Reaches reaches, Reaches reads_unreadable = nullptr)
        : reaches_(std::move(reaches)), reads_unreadable_(std::move(reads_unreadable))
    {
    }

    using conformance::Asker::ask;
    void ask(std::span<const conformance::Call> calls, std::size_t number) override
    {
        const utf8::Reading required = conformance::required_of(calls[0].input, units_.data());
        // What the survey takes as known is what the recogniser reads.
        if (const utf8::Reading *known = calls[0].known; known != nullptr) {
            const bool same = known->well_formed == required.well_formed &&
                              (known->well_formed ? known->units == required.units
                                                  : known->ill_formed_at == required.ill_formed_at);
            if (!same) {
                ADD_FAILURE() << "an input of " << calls[0].input.size
                              << " bytes is not what the survey takes it to be";
            }
        }
        for (const conformance::Call &call : calls) {
            if (reaches(call, required) && !reached_) {
                reached_ = true;
                first_reached_ = "input " + std::to_string(number) + ":" + hex(call.input);
            }
        }
    }

    // The first input of the line so far that the fault reaches, as its
    // diagnostic names it ("input N:" and its bytes, a long one abbreviated).
    const std::string &first_reached() const { return first_reached_; }

    // A named case, as the survey asks it.
    bool ask_case(const conformance::Case &c, unsigned char *at)
    {
        const std::size_t units = conformance::make(c, at, units_.data());
        const conformance::Call call = conformance::call_for(c, at, units);
        return reaches(call, {c.units.has_value(), units});
    }

    bool take_reached()
    {
        const bool reached = reached_;
        reached_ = false;
        return reached;
    }

    // Whether the fault read into an unreadable page at a call so far.
    bool read_unreadable() const { return read_unreadable_; }

private:
    bool reaches(const conformance::Call &call, const utf8::Reading &required)
    {
        Conversions conversions;
        for (std::size_t n = 0; n < call.room_count; ++n) {
            const std::size_t capacity = conformance::capacity_of(
                call.rooms[n], call.input, required, call.variant, call.given);
            if (capacity != 0) {
                conversions.items[conversions.count++] = capacity;
            }
        }
        const Asked asked{call, call.input, required, units_.data(), conversions};
        read_unreadable_ =
            read_unreadable_ || (reads_unreadable_ != nullptr && reads_unreadable_(asked));
        return reaches_(asked);
    }

    static std::string hex(const conformance::Input &input)
    {
        std::string text;
        for (std::size_t n = 0; n < input.size; ++n) {
            if (input.size > 24 && n == 8) {
                text += " ...";
                n = input.size - 8;
            }
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", input.bytes[n]);
            text += byte;
        }
        return text;
    }

    std::string first_reached_;
    Reaches reaches_;
    Reaches reads_unreadable_;
    bool read_unreadable_ = false;
    std::vector<char16_t> units_ = std::vector<char16_t>(conformance::ARENA_SIZE);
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
    return static_cast<int>(std::size(conformance::CASES) + std::size(conformance::FAMILIES));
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
    std::fill(storage.begin(), storage.end(), 0);
    const conformance::Arena arena(storage.data());
    Enumerator enumerator(fault.reach(), fault.reads_unreadable);
    Walk walk;
    int line = 0;
    for (const conformance::Case &c : conformance::CASES) {
        ++line;
        if (enumerator.ask_case(c, arena.at(0))) {
            walk.lines.push_back(line);
        }
    }
    for (const conformance::Family &family : conformance::FAMILIES) {
        ++line;
        family.generate(family, arena, conformance::DEFAULT_SEED, enumerator);
        if (enumerator.read_unreadable()) {
            walk.ended_on = line;
            return walk;
        }
        if (enumerator.take_reached()) {
            walk.lines.push_back(line);
            walk.first_inputs[line] = enumerator.first_reached();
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
