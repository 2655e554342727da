// A fake that converts UTF-8 as MultiByteToWideChar does, by the rule that
// FAKE_RULE names, each a real kind of leniency or fault:
//   faithful                     strict, as Unicode requires
//   accepts_everything           ignores the flag: each ill-formed byte becomes U+FFFD
//   refuses_everything           refuses every request as ill-formed
//   not_answered                 answers every request with ERROR_INVALID_FLAGS (NT 4.0)
//   no_memory                    answers every request with ERROR_NOT_ENOUGH_MEMORY
//   surrogates                   lets encoded surrogates through (CESU-8 and the like)
//   overlong                     lets overlong two- to four-byte forms through
//   supplementary_as_one_unit    writes a character past U+FFFF as one unit
//   top_bit_continuation         takes any byte with its top bit set as a continuation byte
//   five_and_six_byte_forms      decodes the old five- and six-byte forms, overlong ones too
//   converts_when_given_a_buffer strict when measuring; given a buffer, reads ill-formed
//                                bytes as Latin-1
//   terminator_not_written       counts the terminator of a length -1 string, never writes it
//   writes_past_capacity         writes a zero unit after what it converts, as for a C string
//   reads_past_length            completes a sequence cut short by the length from the
//                                bytes after it
//   half_pair_when_short         given room for one unit of a pair, writes its first half
//                                and succeeds (Wine 8.0)
// Streaming decoders:
//   drops_cut_short_after_text   drops a sequence the end cuts short, or the terminator of
//                                a length -1 string, once text precedes it
//   drops_cut_short_before_lead  drops a sequence cut short by a byte that begins another
//   state_from_previous_call     keeps a sequence the end cut short, refusing the call, and
//                                reads it before the next call's input (mbrtowc's own state)
// Decoders that check values in one place only:
//   checks_first_character_only  checks values (non-shortest, surrogate, past U+10FFFF) of
//                                the input's first character only
//   surrogate_unless_last        lets a surrogate through unless it ends the input
//   stray_continuation_as_latin1 reads a stray continuation byte but 80, 82 and BF as Latin-1
//   third_byte_unchecked_after_ee_ef  takes any third byte after EE or EF
//   bound_only_after_restricted  checks the second byte after E0, ED, F0 and F4 against its
//                                bound alone (E0 C0 80 as U+0000)
// Block-wise and SIMD validators:
//   blocks_forget_restricted_second  in blocks of 16 bytes, forgets the restricted second byte
//                                after E0, ED, F0 or F4 in a block's last byte
//   refuses_straddling_blocks    refuses a character across a boundary of blocks of 16 bytes
//   unaligned_prologue_lenient   lets surrogates through before the input's first address
//                                that is a multiple of 16
//   page_end_lenient             checks no values in the last 16 bytes before a page boundary
//   validates_first_8k_only      reads ill-formed bytes from 8 KiB on as U+FFFD
//   refuses_long_inputs          refuses any input longer than 8 KiB
//   lenient_past_1mib            drops a sequence cut short by an ASCII byte from 1 MiB on
//   lenient_past_4mib            lets surrogates through from 4 MiB on
//   surrogates_after_64_multibyte  lets surrogates through after 64 characters of 2 to 4 bytes
// Other answers real converters have given:
//   refuses_replacement_character  refuses U+FFFD
//   utf16_after_byte_order_mark  reads what follows FF FE as UTF-16LE
//   composes                     composes e and a combining acute (65 CC 81) into U+00E9
//   lenient_when_short           given less room than one unit a byte, fills it with U+FFFD
//   returns_capacity             returns the capacity instead of the count it converted
//   pair_across_chunks_swapped   stages its output in chunks of 256 units and swaps a pair
//                                that crosses one
//   pair_after_two_byte_wrong    writes the second half of a pair wrong right after a
//                                character of two bytes
// The error codes are Windows' documented values, spelled out here on purpose.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "fake_platform.h"

namespace {

constexpr unsigned long NOT_ENOUGH_MEMORY = 8;
constexpr unsigned long INVALID_PARAMETER = 87;
constexpr unsigned long INSUFFICIENT_BUFFER = 122;
constexpr unsigned long INVALID_FLAGS = 1004;
constexpr unsigned long NO_UNICODE_TRANSLATION = 1113;

constexpr std::size_t KIB = 1024;
constexpr std::size_t MIB = 1024 * KIB;

struct Rule {
    std::string_view name;

    // Asked for every byte: the lengths, known at compile time, tell most names apart.
    template <std::size_t Size> bool is(const char (&other)[Size]) const
    {
        return name.size() == Size - 1 && std::memcmp(name.data(), other, Size - 1) == 0;
    }
};

Rule configured_rule()
{
    const char *configured = std::getenv("FAKE_RULE");
    return {configured == nullptr ? "faithful" : configured};
}

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr std::size_t UNLIMITED = SIZE_MAX;

bool continues(unsigned char byte, const Rule &rule)
{
    return rule.is("top_bit_continuation") ? (byte & 0x80U) != 0 : (byte & 0xC0U) == 0x80U;
}

bool is_restricted_lead(unsigned lead)
{
    return lead == 0xE0 || lead == 0xED || lead == 0xF0 || lead == 0xF4;
}

// Where the sequence being decoded lies, for the rules that depend on it.
struct Place {
    std::size_t at;               // its offset in the input
    std::size_t size;             // the input's
    std::uintptr_t address;       // its own
    std::uintptr_t start;         // the input's
    std::size_t multibyte_before; // characters of two to four bytes before it
};

// Whether the rule lets this sequence skip the value checks, or a surrogate through.
bool values_unchecked(unsigned lead, const Place &place, const Rule &rule)
{
    return (rule.is("checks_first_character_only") && place.at > 0) ||
           (rule.is("blocks_forget_restricted_second") && is_restricted_lead(lead) &&
            place.at % 16 == 15) ||
           (rule.is("page_end_lenient") && place.address % 4096 >= 4096 - 16) ||
           (rule.is("bound_only_after_restricted") && is_restricted_lead(lead));
}

bool surrogate_allowed(const Place &place, const Rule &rule)
{
    const std::uintptr_t aligned = (place.start + 15) / 16 * 16;
    return rule.is("surrogates") ||
           (rule.is("surrogate_unless_last") && place.at + 3 < place.size) ||
           (rule.is("unaligned_prologue_lenient") && place.address < aligned) ||
           (rule.is("lenient_past_4mib") && place.at >= 4 * MIB) ||
           (rule.is("surrogates_after_64_multibyte") && place.multibyte_before >= 64);
}

// The second byte after E0, ED, F0 or F4, checked against its bound alone.
bool within_bound(unsigned lead, unsigned byte)
{
    switch (lead) {
    case 0xE0:
        return byte >= 0xA0;
    case 0xED:
        return byte <= 0x9F;
    case 0xF0:
        return byte >= 0x90;
    default:
        return byte <= 0x8F;
    }
}

// The length of the sequence at the start of input, decoded into code_point;
// 0 where it is ill-formed, with ran_out set where the end cut it short.
// Structurally, then by the smallest value each length may carry, which
// together give Table 3-7's rows.
std::size_t decode(const unsigned char *input, std::size_t size, const Rule &rule,
                   const Place &place, char32_t &code_point, bool &ran_out)
{
    ran_out = false;
    const unsigned lead = input[0];
    std::size_t length;
    char32_t smallest;
    const bool old_forms = rule.is("five_and_six_byte_forms");
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2, smallest = 0x80, code_point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, smallest = 0x800, code_point = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, smallest = 0x10000, code_point = lead & 0x07U;
    } else if (old_forms && lead >= 0xF8 && lead <= 0xFB) {
        length = 5, smallest = 0, code_point = lead & 0x03U;
    } else if (old_forms && lead >= 0xFC && lead <= 0xFD) {
        length = 6, smallest = 0, code_point = lead & 0x01U;
    } else {
        return 0;
    }
    // Reading stops at the first byte that does not continue the sequence.
    for (std::size_t n = 1; n < length; ++n) {
        if (n >= size) {
            ran_out = true;
            return 0;
        }
        const bool bound_only =
            n == 1 && is_restricted_lead(lead) && rule.is("bound_only_after_restricted");
        if (bound_only && !within_bound(lead, input[n])) {
            return 0;
        }
        const bool unchecked = bound_only || (n == 2 && (lead == 0xEE || lead == 0xEF) &&
                                              rule.is("third_byte_unchecked_after_ee_ef"));
        if (!unchecked && !continues(input[n], rule)) {
            return 0;
        }
        code_point = code_point << 6U | (input[n] & 0x3FU);
    }
    if (values_unchecked(lead, place, rule)) {
        return length;
    }
    const bool overlong = code_point < smallest;
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if ((overlong && !rule.is("overlong")) || (surrogate && !surrogate_allowed(place, rule)) ||
        code_point > 0x10FFFF) {
        return 0;
    }
    return length;
}

// Where a sequence is cut short by a byte that does not continue it, the bytes
// before that one; 0 where it is not.
std::size_t cut_short_before(const unsigned char *input, std::size_t size)
{
    const unsigned lead = input[0];
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC0 || lead > 0xF4) {
        return 0;
    }
    std::size_t read = 1;
    while (read < length && read < size && (input[read] & 0xC0U) == 0x80U) {
        ++read;
    }
    return read < length && read < size ? read : 0;
}

int refuse(unsigned long error)
{
    fake_set_last_error(error);
    return 0;
}

// Read as the program starts, with no guard: the fake needs no C++ run-time library.
const Rule configured = configured_rule();

// For state_from_previous_call: what the last call left pending, and the input
// joined to it. Plain C memory: the fake needs no C++ runtime library, as the
// programs do not, so that it links wherever they do (musl, statically).
unsigned char pending[4];
std::size_t pending_size = 0;
unsigned char *joined = nullptr;

} // namespace

int fake_multi_byte_to_wide_char(unsigned long, unsigned long, const char *input, int input_length,
                                 char16_t *output, int output_capacity)
{
    const Rule &rule = configured;
    if (rule.is("not_answered")) {
        return refuse(INVALID_FLAGS);
    }
    if (rule.is("no_memory")) {
        return refuse(NOT_ENOUGH_MEMORY);
    }
    if (rule.is("refuses_everything")) {
        return refuse(NO_UNICODE_TRANSLATION);
    }
    if (input == nullptr || input_length == 0 || output_capacity < 0) {
        return refuse(INVALID_PARAMETER);
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(input);
    const bool to_terminator = input_length < 0;
    std::size_t size =
        to_terminator ? std::strlen(input) + 1 : static_cast<std::size_t>(input_length);
    const bool converting = output_capacity > 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);

    if (rule.is("state_from_previous_call") && pending_size != 0) {
        std::free(joined);
        joined = static_cast<unsigned char *>(std::malloc(pending_size + size));
        std::memcpy(joined, pending, pending_size);
        std::memcpy(joined + pending_size, bytes, size);
        bytes = joined;
        size += pending_size;
        pending_size = 0;
    }
    if (rule.is("refuses_long_inputs") && size > 8 * KIB) {
        return refuse(NO_UNICODE_TRANSLATION);
    }
    if (rule.is("utf16_after_byte_order_mark") && size >= 4 && bytes[0] == 0xFF &&
        bytes[1] == 0xFE) {
        const std::size_t units = (size - 2) / 2;
        for (std::size_t n = 0; converting && n < units && n < capacity; ++n) {
            output[n] = static_cast<char16_t>(bytes[2 + 2 * n] | bytes[3 + 2 * n] << 8U);
        }
        return static_cast<int>(units);
    }
    if (rule.is("lenient_when_short") && converting && capacity < size) {
        for (std::size_t n = 0; n < capacity; ++n) {
            output[n] = REPLACEMENT;
        }
        return static_cast<int>(capacity);
    }
    // With drops_cut_short_after_text, the terminator is taken apart from the text.
    const bool terminator_apart = to_terminator && rule.is("drops_cut_short_after_text");
    const std::size_t text_size = terminator_apart ? size - 1 : size;
    std::size_t units = 0;
    std::size_t multibyte = 0;
    std::size_t previous_length = 0;
    for (std::size_t at = 0; at < text_size;) {
        char32_t code_point = 0;
        const std::size_t available = rule.is("reads_past_length") ? UNLIMITED : text_size - at;
        const Place place = {at, size, reinterpret_cast<std::uintptr_t>(bytes + at),
                             reinterpret_cast<std::uintptr_t>(bytes), multibyte};
        bool ran_out = false;
        std::size_t length = decode(bytes + at, available, rule, place, code_point, ran_out);
        if (length == 0) {
            const unsigned byte = bytes[at];
            const std::size_t cut = cut_short_before(bytes + at, text_size - at);
            if (ran_out && at > 0 && rule.is("drops_cut_short_after_text")) {
                break;
            }
            if (cut != 0 && rule.is("drops_cut_short_before_lead") && bytes[at + cut] >= 0xC2 &&
                bytes[at + cut] <= 0xF4) {
                at += cut;
                continue;
            }
            if (cut != 0 && rule.is("lenient_past_1mib") && at >= MIB && bytes[at + cut] < 0x80) {
                at += cut;
                continue;
            }
            if (rule.is("stray_continuation_as_latin1") && byte >= 0x80 && byte <= 0xBF &&
                byte != 0x80 && byte != 0x82 && byte != 0xBF) {
                code_point = byte;
            } else if (rule.is("accepts_everything") ||
                       (rule.is("validates_first_8k_only") && at >= 8 * KIB)) {
                code_point = REPLACEMENT;
            } else if (converting && rule.is("converts_when_given_a_buffer")) {
                code_point = byte;
            } else {
                if (ran_out && rule.is("state_from_previous_call")) {
                    pending_size = text_size - at;
                    std::memcpy(pending, bytes + at, pending_size);
                }
                return refuse(NO_UNICODE_TRANSLATION);
            }
            length = 1;
        }
        if (rule.is("composes") && code_point == 'e' && at + 2 < text_size &&
            bytes[at + 1] == 0xCC && bytes[at + 2] == 0x81) {
            code_point = 0xE9;
            length = 3;
        }
        if ((rule.is("refuses_replacement_character") && code_point == REPLACEMENT) ||
            (rule.is("refuses_straddling_blocks") && at / 16 != (at + length - 1) / 16)) {
            return refuse(NO_UNICODE_TRANSLATION);
        }
        const bool after_two_byte = previous_length == 2;
        previous_length = length;
        at += length;
        multibyte += length > 1 ? 1 : 0;
        const bool pair = code_point >= 0x10000 && !rule.is("supplementary_as_one_unit");
        const bool terminator = to_terminator && !terminator_apart && at == size;
        if (converting && !(terminator && rule.is("terminator_not_written"))) {
            if (pair && units + 1 == capacity && rule.is("half_pair_when_short")) {
                output[units] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
                return static_cast<int>(capacity);
            }
            if (units + (pair ? 2 : 1) > capacity) {
                return refuse(INSUFFICIENT_BUFFER);
            }
            if (pair) {
                char16_t high = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
                char16_t low = static_cast<char16_t>(0xDC00 + (code_point & 0x3FFU));
                if (rule.is("pair_across_chunks_swapped") && units % 256 == 255) {
                    std::swap(high, low);
                }
                if (rule.is("pair_after_two_byte_wrong") && after_two_byte) {
                    ++low;
                }
                output[units] = high;
                output[units + 1] = low;
            } else {
                output[units] = static_cast<char16_t>(code_point);
            }
        }
        units += pair ? 2 : 1;
    }
    if (terminator_apart) {
        if (converting && units + 1 > capacity) {
            return refuse(INSUFFICIENT_BUFFER);
        }
        if (converting) {
            output[units] = 0;
        }
        ++units;
    }
    if (converting && rule.is("writes_past_capacity")) {
        output[units] = 0;
    }
    if (converting && rule.is("returns_capacity")) {
        return static_cast<int>(capacity);
    }
    return static_cast<int>(units);
}
