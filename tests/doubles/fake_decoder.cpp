// A fake that converts UTF-8 as MultiByteToWideChar does, by the rule that
// FAKE_RULE names (faithful where it names none): tests/doubles/fake_rules.h
// lists them; and tells the fake encoder (fake_encoder.cpp) whether the rule
// refuses its calls. The conversion below is strict; it asks the rule at a few hooks
// (Rule), and each rule sets the hooks it needs in one place (namespace rules).
// A name that is no rule ends the process as it starts, with status 125.
// The error codes are Windows' documented values, spelled out here on purpose.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fake_platform.h"
#include "fake_rules.h"

namespace {

constexpr unsigned long NOT_ENOUGH_MEMORY = 8;
constexpr unsigned long INVALID_PARAMETER = 87;
constexpr unsigned long INSUFFICIENT_BUFFER = 122;
constexpr unsigned long INVALID_FLAGS = 1004;
constexpr unsigned long NO_UNICODE_TRANSLATION = 1113;

constexpr unsigned long ERR_INVALID_CHARS = 0x08; // MB_ERR_INVALID_CHARS

constexpr std::size_t KIB = 1024;
constexpr std::size_t MIB = 1024 * KIB;

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr std::size_t UNLIMITED = SIZE_MAX;

// One call, its parameters checked.
struct Request {
    const unsigned char *bytes;
    std::size_t size; // with the terminator of a length -1 string
    bool to_terminator;
    char16_t *output;
    std::size_t capacity;
    bool converting; // given a buffer, rather than measuring
    int length;      // as given
    unsigned long flags;
    bool lenient = false; // ill-formed bytes read as U+FFFD, where a rule's reads() says so
    // The code page as given; read as UTF-8 whatever it is, but as Latin-1
    // where a rule's reads() says so.
    unsigned long code_page = 0;
    bool latin_1 = false;
};

// The call's answer where a hook gives one, else that the call goes on.
struct Answer {
    bool given;
    int value;
};

constexpr Answer GOES_ON = {false, 0};

Answer answer(std::size_t value)
{
    return {true, static_cast<int>(value)};
}

Answer refusal(unsigned long error)
{
    fake_set_last_error(error);
    return {true, 0};
}

// Where the sequence being decoded lies, for the rules that depend on it.
struct Place {
    unsigned lead;
    std::size_t at;               // its offset in the input
    std::size_t size;             // the input's
    std::uintptr_t address;       // its own
    std::uintptr_t start;         // the input's
    std::size_t multibyte_before; // characters of two to four bytes before it
    std::uintptr_t output;        // where the call writes; 0 where it measures
    const Request &request;
};

// An ill-formed sequence, where the conversion meets it.
struct IllFormed {
    const unsigned char *bytes; // the text's
    std::size_t at;
    std::size_t text_size;
    bool ran_out; // the end of the text cut it short
    bool converting;
};

// What is made of an ill-formed sequence: the call refused, some bytes
// dropped, one byte read as a character, or the text taken to end there.
struct Leniency {
    enum Kind { refuse, drop, read_as, end_text } kind;
    std::size_t dropped;
    char32_t code_point;
};

constexpr Leniency REFUSE = {Leniency::refuse, 0, 0};
constexpr Leniency END_TEXT = {Leniency::end_text, 0, 0};

Leniency drop(std::size_t bytes)
{
    return {Leniency::drop, bytes, 0};
}

Leniency read_as(char32_t code_point)
{
    return {Leniency::read_as, 0, code_point};
}

// A character read, which a rule may change.
struct Character {
    char32_t code_point;
    std::size_t length;         // the bytes it is read from
    const unsigned char *bytes; // the text's
    std::size_t at;
    std::size_t text_size;
    const Request &request;
};

// The faithful answer at each hook.
Answer goes_on(const Request &)
{
    return GOES_ON;
}

void as_given(Request &) {}

bool continuation_byte(unsigned, std::size_t, unsigned byte)
{
    return (byte & 0xC0U) == 0x80U;
}

bool nowhere(const Place &)
{
    return false;
}

Leniency refused(const IllFormed &)
{
    return REFUSE;
}

bool taken(Character &)
{
    return true;
}

Answer no_room(const Request &, std::size_t, char32_t, bool)
{
    return refusal(INSUFFICIENT_BUFFER);
}

void as_encoded(char16_t &, char16_t &, std::size_t, std::size_t) {}

Answer the_count(const Request &, std::size_t units)
{
    return answer(units);
}

void nothing_before(const Request &, std::size_t) {}

// Reads a length into the request: a negative one runs up to and including
// the first zero.
void takes_length(Request &request, int length)
{
    request.to_terminator = length < 0;
    request.size = length < 0 ? std::strlen(reinterpret_cast<const char *>(request.bytes)) + 1
                              : static_cast<std::size_t>(length);
    request.length = length;
}

// Reads a call's length and capacity into the request; false where the call is
// refused as invalid: a length of 0, a negative capacity.
bool checked(Request &request, int length, int capacity)
{
    if (length == 0 || capacity < 0) {
        return false;
    }
    takes_length(request, length);
    request.capacity = static_cast<std::size_t>(capacity);
    request.converting = capacity > 0;
    return true;
}

// Where a rule strays from Unicode. Each hook defaults to the faithful
// answer, so that a rule sets only those where it strays.
struct Rule {
    // The call: an error every call gets, its parameters unchecked; how it
    // reads its length and capacity; what it reads; an answer to it as a whole.
    unsigned long refuses_every_call = 0;
    // An error every call of strict encoding gets; what else the encoder does wrong.
    unsigned long refuses_strict_encoding = 0;
    EncoderFault encoder_fault = EncoderFault::none;
    bool (*parameters)(Request &, int length, int capacity) = checked;
    void (*reads)(Request &) = as_given;
    Answer (*answers)(const Request &) = goes_on;

    // Decoding: the checks a rule relaxes.
    bool (*continues)(unsigned lead, std::size_t n, unsigned byte) = continuation_byte;
    bool old_forms = false;         // F8..FD lead five- and six-byte forms
    bool high_leads_four = false;   // F8..FF lead four-byte forms, their low 3 bits the value's
    bool reads_past_length = false; // a sequence the length cuts short is read on
    bool (*skips_value_checks)(const Place &) = nowhere;
    bool overlong = false; // lets non-shortest forms through
    bool (*lets_surrogate)(const Place &) = nowhere;

    // What is made of an ill-formed sequence. With terminator_apart, a length
    // -1 string's terminator is taken apart from its text, which then ends
    // before it: a sequence there is cut short by the end, not by the zero.
    Leniency (*ill_formed)(const IllFormed &) = refused;
    bool terminator_apart = false;

    // Each character read, which a rule may change, or refuse the call for.
    bool (*character)(Character &) = taken;

    // Writing. short_of_room answers where a character does not fit after
    // units, or where it gives no answer, has the character written all the
    // same; before_store comes before the character written at unit; pair may
    // change a pair about to be written at unit; converted answers a call
    // given a buffer, once all of it is written, and measured one without.
    bool pairs = true;             // a character past U+FFFF as two units, not one
    bool writes_terminator = true; // that of a length -1 string, which is counted either way
    Answer (*short_of_room)(const Request &, std::size_t units, char32_t code_point,
                            bool pair) = no_room;
    void (*before_store)(const Request &, std::size_t unit) = nothing_before;
    void (*pair)(char16_t &high, char16_t &low, std::size_t unit,
                 std::size_t previous_length) = as_encoded;
    Answer (*converted)(const Request &, std::size_t units) = the_count;
    Answer (*measured)(const Request &, std::size_t units) = the_count;

    // The last error: one for the process rather than one a thread, where the
    // seam can keep it so (tests/doubles/fake_platform.h).
    bool one_last_error_for_process = false;
};

bool is_restricted_lead(unsigned lead)
{
    return lead == 0xE0 || lead == 0xED || lead == 0xF0 || lead == 0xF4;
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

// For state_from_previous_call and converting_decoder_keeps_cut_short: what
// the last call left pending, and the input joined to it, which the call then
// reads. Plain C memory: the fake needs no C++ runtime library, as the programs
// do not, so that it links wherever they do (musl, statically).
unsigned char pending[4];
std::size_t pending_size = 0;
unsigned char *joined = nullptr;

void join_pending(Request &request)
{
    if (pending_size == 0) {
        return;
    }
    std::free(joined);
    joined = static_cast<unsigned char *>(std::malloc(pending_size + request.size));
    std::memcpy(joined, pending, pending_size);
    std::memcpy(joined + pending_size, request.bytes, request.size);
    request.bytes = joined;
    request.size += pending_size;
    pending_size = 0;
}

// Where the end cut the sequence short, it is kept for the next call.
void keep_cut_short(const IllFormed &s)
{
    if (s.ran_out) {
        pending_size = s.text_size - s.at;
        std::memcpy(pending, s.bytes + s.at, pending_size);
    }
}

// For trusts_last_measure: the last measure that succeeded.
struct Measure {
    const unsigned char *bytes;
    int length;
    std::size_t answer;
};
Measure last_measure = {nullptr, 0, 0};

bool trusted(const Request &request)
{
    return request.bytes == last_measure.bytes && request.length == last_measure.length;
}

// For first_call_of_thread_structure_only: the tables of value checks, which a
// thread's first call builds as it ends; and for flags_from_first_call, the
// thread's decoder, made with its first call's flags.
thread_local bool tables_built = false;
thread_local bool structure_only = false;
thread_local bool decoder_made = false;
thread_local bool decoder_lenient = false;

// Where chunked_writer_room_once_a_block checks the room: after each block.
constexpr std::size_t BLOCK_UNITS = 4096;

char16_t high_half(char32_t code_point)
{
    return static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
}

// The length a lead's top bits announce.
std::size_t announced(unsigned lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Whether bytes are well-formed UTF-8 as a text of their own.
bool well_formed_run(const Request &request, const unsigned char *bytes, std::size_t size);

// The bytes of a sequence Table 3-7 lets begin, where a byte or the end cuts
// it short; defined below, with the pieces of 1000 bytes.
std::size_t begun_sequence(const unsigned char *bytes, std::size_t size);

// For minus_one_validates_block_after_zero: a length -1 string validated a
// block of 16 bytes at a time, up to the end of the zero's.
Answer validates_zeros_block(const Request &request)
{
    if (!request.to_terminator) {
        return GOES_ON;
    }
    const unsigned char *after = request.bytes + request.size;
    const std::size_t rest = (16 - reinterpret_cast<std::uintptr_t>(after) % 16) % 16;
    return well_formed_run(request, after, rest) ? GOES_ON : refusal(NO_UNICODE_TRANSLATION);
}

// For tail_load_16_no_page_check: the last block loaded whole, as a vector
// load would, with no look at where the page ends. Its value is unused; the
// sanitizer is told, as such code tells it.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void loads_last_block(Request &request)
{
    const auto *bytes = static_cast<const volatile unsigned char *>(request.bytes);
    const std::size_t block = (request.size - 1) / 16 * 16;
    for (std::size_t n = block; n < block + 16; ++n) {
        static_cast<void>(bytes[n]);
    }
}

namespace rules {

constexpr Rule faithful = {};

constexpr Rule accepts_everything = {
    .ill_formed = [](const IllFormed &) { return read_as(REPLACEMENT); },
};

constexpr Rule refuses_everything = {.refuses_every_call = NO_UNICODE_TRANSLATION};

constexpr Rule not_answered = {.refuses_every_call = INVALID_FLAGS};

constexpr Rule no_memory = {.refuses_every_call = NOT_ENOUGH_MEMORY};

constexpr Rule strict_encoding_unknown = {.refuses_strict_encoding = INVALID_FLAGS};

constexpr Rule encodes_surrogates = {.encoder_fault = EncoderFault::surrogate_as_three_bytes};

constexpr Rule encodes_reversed_pair = {.encoder_fault = EncoderFault::reversed_pair_accepted};

constexpr Rule drops_high_at_length_end = {.encoder_fault =
                                               EncoderFault::high_at_length_end_dropped};

constexpr Rule encodes_half_character_when_short = {.encoder_fault =
                                                        EncoderFault::half_character_when_short};
constexpr Rule pairs_high_with_unit_past_length = {.encoder_fault =
                                                       EncoderFault::high_paired_past_length};
constexpr Rule encodes_surrogates_from_64k = {.encoder_fault =
                                                  EncoderFault::surrogate_as_three_bytes_from_64k};
constexpr Rule encoder_shares_decoder_thread_state = {
    .encoder_fault = EncoderFault::lenient_after_lenient_decoding};

constexpr Rule surrogates = {.lets_surrogate = [](const Place &) { return true; }};

constexpr Rule overlong = {.overlong = true};

constexpr Rule supplementary_as_one_unit = {.pairs = false};

constexpr Rule top_bit_continuation = {
    .continues = [](unsigned, std::size_t, unsigned byte) { return (byte & 0x80U) != 0; },
};

constexpr Rule five_and_six_byte_forms = {.old_forms = true};

constexpr Rule converts_when_given_a_buffer = {
    .ill_formed = [](const IllFormed &s) { return s.converting ? read_as(s.bytes[s.at]) : REFUSE; },
};

constexpr Rule terminator_not_written = {.writes_terminator = false};

constexpr Rule writes_past_capacity = {
    .converted =
        [](const Request &request, std::size_t units) {
            request.output[units] = 0;
            return answer(units);
        },
};

constexpr Rule reads_past_length = {.reads_past_length = true};

constexpr Rule half_pair_when_short = {
    .short_of_room =
        [](const Request &request, std::size_t units, char32_t code_point, bool pair) {
            if (pair && units + 1 == request.capacity) {
                request.output[units] = high_half(code_point);
                return answer(request.capacity);
            }
            return refusal(INSUFFICIENT_BUFFER);
        },
};

constexpr Rule drops_cut_short_after_text = {
    .ill_formed = [](const IllFormed &s) { return s.ran_out && s.at > 0 ? END_TEXT : REFUSE; },
    .terminator_apart = true,
};

constexpr Rule drops_cut_short_before_lead = {
    .ill_formed =
        [](const IllFormed &s) {
            const std::size_t cut = cut_short_before(s.bytes + s.at, s.text_size - s.at);
            return cut != 0 && s.bytes[s.at + cut] >= 0xC2 && s.bytes[s.at + cut] <= 0xF4
                       ? drop(cut)
                       : REFUSE;
        },
};

constexpr Rule state_from_previous_call = {
    .reads = join_pending,
    .ill_formed =
        [](const IllFormed &s) {
            keep_cut_short(s);
            return REFUSE;
        },
};

constexpr Rule checks_first_character_only = {
    .skips_value_checks = [](const Place &place) { return place.at > 0; },
};

constexpr Rule surrogate_unless_last = {
    .lets_surrogate = [](const Place &place) { return place.at + 3 < place.size; },
};

constexpr Rule stray_continuation_as_latin1 = {
    .ill_formed =
        [](const IllFormed &s) {
            const unsigned byte = s.bytes[s.at];
            return byte >= 0x80 && byte <= 0xBF && byte != 0x80 && byte != 0x82 && byte != 0xBF
                       ? read_as(byte)
                       : REFUSE;
        },
};

constexpr Rule third_byte_unchecked_after_ee_ef = {
    .continues =
        [](unsigned lead, std::size_t n, unsigned byte) {
            return (n == 2 && (lead == 0xEE || lead == 0xEF)) || continuation_byte(lead, n, byte);
        },
};

// E0 C0 80 reads as U+0000: the bound is all that is checked, values not at all.
constexpr Rule bound_only_after_restricted = {
    .continues =
        [](unsigned lead, std::size_t n, unsigned byte) {
            return n == 1 && is_restricted_lead(lead) ? within_bound(lead, byte)
                                                      : continuation_byte(lead, n, byte);
        },
    .skips_value_checks = [](const Place &place) { return is_restricted_lead(place.lead); },
};

// The size of a length -1 string counts its zero, as the length such a
// converter works out before it picks a path does.
constexpr Rule modified_utf8_bulk_from_64 = {
    .skips_value_checks =
        [](const Place &place) {
            return place.size >= 64 && place.lead == 0xC0 &&
                   place.request.bytes[place.at + 1] == 0x80;
        },
};

bool high_surrogate_lead(const unsigned char *bytes)
{
    return bytes[0] == 0xED && bytes[1] >= 0xA0 && bytes[1] <= 0xAF && (bytes[2] & 0xC0U) == 0x80U;
}

bool low_surrogate_lead(const unsigned char *bytes)
{
    return bytes[0] == 0xED && bytes[1] >= 0xB0 && bytes[1] <= 0xBF && (bytes[2] & 0xC0U) == 0x80U;
}

// The high half goes through where the low one follows it at once; the
// character read from it then takes the low half in too, as one of six bytes.
constexpr Rule minus_one_cesu_pair = {
    .lets_surrogate =
        [](const Place &place) {
            const unsigned char *bytes = place.request.bytes + place.at;
            return place.request.to_terminator && place.at + 6 <= place.size &&
                   high_surrogate_lead(bytes) && low_surrogate_lead(bytes + 3);
        },
    .character =
        [](Character &c) {
            if (c.code_point >= 0xD800 && c.code_point <= 0xDBFF) {
                const unsigned char *low = c.bytes + c.at + 3;
                const char32_t low_unit =
                    (low[0] & 0x0FU) << 12U | (low[1] & 0x3FU) << 6U | (low[2] & 0x3FU);
                c.code_point = 0x10000 + ((c.code_point - 0xD800) << 10U) + (low_unit - 0xDC00);
                c.length = 6;
            }
            return true;
        },
};

// Its range check of the byte after ED ends at B7, not BF. The pair of bytes
// is judged in the block that holds the second, as a vector validator carries
// the block before's last byte into the next.
constexpr Rule simd_surrogate_table_short = {
    .lets_surrogate =
        [](const Place &place) {
            const std::size_t second = place.at + 1;
            return place.request.bytes[second] >= 0xB8 && second < place.size / 16 * 16;
        },
};

// Only F4 90 is taken as past U+10FFFF; the pair's first unit is worked out as
// for any value past U+FFFF, and runs on past DBFF.
constexpr Rule past_maximum_equal_90_minus_one = {
    .skips_value_checks =
        [](const Place &place) {
            return place.request.to_terminator && place.lead == 0xF4 &&
                   place.request.bytes[place.at + 1] >= 0x91;
        },
};

// Whether a lead lies in the head of an input at an odd address: the bytes
// before its first multiple of 8, which a loop of their own reads before the
// aligned one.
bool in_odd_head(const unsigned char *start, std::size_t at)
{
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    return address % 2 == 1 && address + at < (address + 7) / 8 * 8;
}

// The head's lead check lets F5..F7 through, which the strict decoder refuses:
// the head reads them as F0..F4 are read, with no maximum, and the character
// read there takes in their three continuation bytes.
constexpr Rule odd_head_lead_from_nibble = {
    .ill_formed =
        [](const IllFormed &s) {
            const unsigned char *bytes = s.bytes + s.at;
            if (bytes[0] < 0xF5 || bytes[0] > 0xF7 || !in_odd_head(s.bytes, s.at) ||
                s.at + 4 > s.text_size) {
                return REFUSE;
            }
            char32_t value = bytes[0] & 0x07U;
            for (std::size_t n = 1; n < 4; ++n) {
                if ((bytes[n] & 0xC0U) != 0x80U) {
                    return REFUSE;
                }
                value = value << 6U | (bytes[n] & 0x3FU);
            }
            return read_as(value);
        },
    .character =
        [](Character &c) {
            const unsigned lead = c.bytes[c.at];
            if (lead >= 0xF5 && lead <= 0xF7) {
                c.length = 4;
            }
            return true;
        },
};

constexpr Rule blocks_forget_restricted_second = {
    .skips_value_checks =
        [](const Place &place) { return is_restricted_lead(place.lead) && place.at % 16 == 15; },
};

constexpr Rule refuses_straddling_blocks = {
    .character = [](Character &c) { return c.at / 16 == (c.at + c.length - 1) / 16; },
};

constexpr Rule unaligned_prologue_lenient = {
    .lets_surrogate =
        [](const Place &place) { return place.address < (place.start + 15) / 16 * 16; },
};

constexpr Rule page_end_lenient = {
    .skips_value_checks = [](const Place &place) { return place.address % 4096 >= 4096 - 16; },
};

constexpr Rule validates_first_8k_only = {
    .ill_formed =
        [](const IllFormed &s) { return s.at >= 8 * KIB ? read_as(REPLACEMENT) : REFUSE; },
};

constexpr Rule refuses_long_inputs = {
    .answers =
        [](const Request &request) {
            return request.size > 8 * KIB ? refusal(NO_UNICODE_TRANSLATION) : GOES_ON;
        },
};

constexpr Rule lenient_past_1mib = {
    .ill_formed =
        [](const IllFormed &s) {
            const std::size_t cut = cut_short_before(s.bytes + s.at, s.text_size - s.at);
            return cut != 0 && s.at >= MIB && s.bytes[s.at + cut] < 0x80 ? drop(cut) : REFUSE;
        },
};

constexpr Rule lenient_past_4mib = {
    .lets_surrogate = [](const Place &place) { return place.at >= 4 * MIB; },
};

// A converter that streams inputs over 64 KiB flushes at their end: what is
// left pending there becomes one U+FFFD, whose character then takes in the
// bytes to the end. A sequence that no row begins is refused where it is met.
constexpr Rule final_flush_replaces_cut_short_above_64k = {
    .ill_formed =
        [](const IllFormed &s) {
            const std::size_t begun = begun_sequence(s.bytes + s.at, s.text_size - s.at);
            return s.text_size > 64 * KIB && begun != 0 && s.at + begun == s.text_size
                       ? read_as(REPLACEMENT)
                       : REFUSE;
        },
    .character =
        [](Character &c) {
            if (c.code_point == REPLACEMENT && c.length == 1) {
                c.length = c.text_size - c.at;
            }
            return true;
        },
};

// Its bulk writer's first store is aligned to 4 bytes: an output at an odd
// unit lies one unit past such a boundary, and the unit before it is stored
// too, from a lane still zero.
constexpr Rule big_conversion_writes_before_odd_output = {
    .before_store =
        [](const Request &request, std::size_t unit) {
            if (unit == 0 && request.size > 64 * KIB &&
                reinterpret_cast<std::uintptr_t>(request.output) % 4 != 0) {
                *(request.output - 1) = 0;
            }
        },
};

// Its search for a length -1 string's zero gives up after 65536 bytes, and
// what it searched is then taken as the string's given length.
constexpr Rule minus_one_cut_at_64k = {
    .parameters =
        [](Request &request, int length, int capacity) {
            std::size_t searched = 0;
            while (length < 0 && searched < 64 * KIB && request.bytes[searched] != 0) {
                ++searched;
            }
            return checked(request, searched == 64 * KIB ? static_cast<int>(searched) : length,
                           capacity);
        },
};

constexpr Rule surrogates_after_64_multibyte = {
    .lets_surrogate = [](const Place &place) { return place.multibyte_before >= 64; },
};

constexpr Rule refuses_replacement_character = {
    .character = [](Character &c) { return c.code_point != REPLACEMENT; },
};

constexpr Rule utf16_after_byte_order_mark = {
    .answers =
        [](const Request &request) {
            const unsigned char *bytes = request.bytes;
            if (request.size < 4 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
                return GOES_ON;
            }
            const std::size_t units = (request.size - 2) / 2;
            for (std::size_t n = 0; request.converting && n < units && n < request.capacity; ++n) {
                request.output[n] =
                    static_cast<char16_t>(bytes[2 + 2 * n] | bytes[3 + 2 * n] << 8U);
            }
            return answer(units);
        },
};

constexpr Rule composes = {
    .character =
        [](Character &c) {
            if (c.code_point == 'e' && c.at + 2 < c.text_size && c.bytes[c.at + 1] == 0xCC &&
                c.bytes[c.at + 2] == 0x81) {
                c.code_point = 0xE9;
                c.length = 3;
            }
            return true;
        },
};

constexpr Rule lenient_when_short = {
    .answers =
        [](const Request &request) {
            if (!request.converting || request.capacity >= request.size) {
                return GOES_ON;
            }
            for (std::size_t n = 0; n < request.capacity; ++n) {
                request.output[n] = REPLACEMENT;
            }
            return answer(request.capacity);
        },
};

constexpr Rule returns_capacity = {
    .converted = [](const Request &request, std::size_t) { return answer(request.capacity); },
};

} // namespace rules

// Call forms: capacities and lengths read otherwise, inputs written or read past.

// Defined below, with the other reads past an input.
void touch(const unsigned char *from, const unsigned char *to);

// For sentinel_over_last_byte: a zero over the input's last byte, which stops
// its loop, and the byte put back.
void sentinel_over_last(const Request &request)
{
    auto *last = const_cast<volatile unsigned char *>(request.bytes + request.size - 1);
    const unsigned char kept = *last;
    *last = 0;
    *last = kept;
}

namespace rules {

// The capacity as a size: -1 and INT_MIN become room far past any text.
constexpr Rule negative_capacity_unbounded = {
    .parameters =
        [](Request &request, int length, int capacity) {
            if (length == 0) {
                return false;
            }
            takes_length(request, length);
            request.capacity = static_cast<std::size_t>(capacity);
            request.converting = capacity != 0;
            return true;
        },
};

// It converts wherever it has an output, and takes a capacity of 0 for no bound.
constexpr Rule zero_capacity_with_output_converts = {
    .parameters =
        [](Request &request, int length, int capacity) {
            if (!checked(request, length, capacity)) {
                return false;
            }
            if (capacity == 0 && request.output != nullptr) {
                request.capacity = UNLIMITED;
                request.converting = true;
            }
            return true;
        },
};

constexpr Rule zero_length_as_minus_one = {
    .parameters =
        [](Request &request, int length, int capacity) {
            return checked(request, length == 0 ? -1 : length, capacity);
        },
};

constexpr Rule sentinel_over_last_byte = {
    .reads =
        [](Request &request) {
            if (!request.to_terminator && request.size >= 32) {
                sentinel_over_last(request);
            }
        },
};

constexpr Rule over_read_past_64k = {
    .reads =
        [](Request &request) {
            if (request.size > 64 * KIB) {
                touch(request.bytes + request.size, request.bytes + request.size + 64);
            }
        },
};

// Its blocks are loaded from the string's start, not from addresses that are
// multiples of 16, so the zero's block may reach into the next page.
constexpr Rule minus_one_over_read_roomy = {
    .reads =
        [](Request &request) {
            if (request.to_terminator && request.converting &&
                request.capacity >= request.size + 16) {
                touch(request.bytes + request.size, request.bytes + (request.size + 15) / 16 * 16);
            }
        },
};

constexpr Rule over_read_when_short = {
    .short_of_room =
        [](const Request &request, std::size_t, char32_t, bool) {
            touch(request.bytes + request.size, request.bytes + request.size + 3);
            return refusal(INSUFFICIENT_BUFFER);
        },
};

// Staged in chunks of 256 units, a pair that crosses one is put back swapped.
constexpr Rule pair_across_chunks_swapped = {
    .pair =
        [](char16_t &high, char16_t &low, std::size_t unit, std::size_t) {
            if (unit % 256 == 255) {
                std::swap(high, low);
            }
        },
};

constexpr Rule pair_after_two_byte_wrong = {
    .pair =
        [](char16_t &, char16_t &low, std::size_t, std::size_t previous_length) {
            if (previous_length == 2) {
                ++low;
            }
        },
};

constexpr Rule lead_length_from_high_nibble = {
    .high_leads_four = true,
    .skips_value_checks = [](const Place &place) { return place.lead >= 0xF8; },
};

constexpr Rule nibble_table_wrong_entry = {
    .skips_value_checks = [](const Place &place) { return place.lead == 0xC1; },
};

constexpr Rule minus_one_structure_only = {
    .skips_value_checks = [](const Place &place) { return place.request.to_terminator; },
};

constexpr Rule minus_one_no_four_byte = {
    .character = [](Character &c) { return !(c.request.to_terminator && c.length == 4); },
};

constexpr Rule minus_one_validates_block_after_zero = {.answers = validates_zeros_block};

constexpr Rule pieces_8k_forget_restricted = {
    .skips_value_checks =
        [](const Place &place) {
            return is_restricted_lead(place.lead) && place.at % (8 * KIB) == 8 * KIB - 1;
        },
};

constexpr Rule pieces_64k_on_one_unit_a_byte = {
    .skips_value_checks =
        [](const Place &place) {
            const Request &request = place.request;
            return request.converting && request.capacity >= request.size &&
                   request.size > 64 * KIB && place.at % (64 * KIB) >= 64 * KIB - 3;
        },
};

constexpr Rule windows_8mib = {
    .skips_value_checks =
        [](const Place &place) {
            return place.at / (8 * MIB) != (place.at + announced(place.lead) - 1) / (8 * MIB);
        },
};

constexpr Rule prologue_32_structure_only = {
    .skips_value_checks =
        [](const Place &place) { return place.address < (place.start + 31) / 32 * 32; },
};

constexpr Rule page_end_no_four_byte = {
    .character =
        [](Character &c) {
            const auto last = reinterpret_cast<std::uintptr_t>(c.bytes + c.at + c.length - 1);
            return !(c.length == 4 && last % 4096 >= 4096 - 16);
        },
};

constexpr Rule tail_load_16_no_page_check = {.reads = loads_last_block};

constexpr Rule word_lane_wrong_from_1k = {
    .ill_formed =
        [](const IllFormed &s) {
            const std::size_t word = s.at / 8 * 8;
            if (s.text_size < KIB || s.at % 8 != 3 || word + 8 > s.text_size) {
                return REFUSE;
            }
            for (std::size_t n = word; n < word + 8; ++n) {
                if (n != s.at && s.bytes[n] >= 0x80) {
                    return REFUSE;
                }
            }
            return read_as(s.bytes[s.at]);
        },
};

// Past 64 KiB, the block that holds the capacity is written whole before the
// room is checked, at its end or at the text's.
constexpr Rule chunked_writer_room_once_a_block = {
    .short_of_room =
        [](const Request &request, std::size_t units, char32_t, bool pair) {
            const std::size_t block_end = (request.capacity / BLOCK_UNITS + 1) * BLOCK_UNITS;
            return request.size > 64 * KIB && units + (pair ? 2 : 1) <= block_end
                       ? GOES_ON
                       : refusal(INSUFFICIENT_BUFFER);
        },
    .converted =
        [](const Request &request, std::size_t units) {
            return units > request.capacity ? refusal(INSUFFICIENT_BUFFER) : answer(units);
        },
};

// Its last store is of 8 units, masked by the capacity but not by the count.
constexpr Rule unmasked_last_store = {
    .converted =
        [](const Request &request, std::size_t units) {
            for (std::size_t unit = units; unit % 8 != 0 && unit < request.capacity; ++unit) {
                request.output[unit] = 0;
            }
            return answer(units);
        },
};

constexpr Rule aligned_store_below_output = {
    .before_store =
        [](const Request &request, std::size_t unit) {
            auto *const output = reinterpret_cast<unsigned char *>(request.output);
            const std::size_t below = reinterpret_cast<std::uintptr_t>(output) % 16;
            if (unit == 0 && below != 0) {
                std::memset(output - below, 0, below);
            }
        },
};

constexpr Rule misaligned_output_old_writer = {
    .lets_surrogate = [](const Place &place) { return place.output % 4 != 0; },
};

constexpr Rule trusts_last_measure = {
    .reads = [](Request &request) { request.lenient = request.converting && trusted(request); },
    .answers =
        [](const Request &request) {
            return !request.converting && trusted(request) ? answer(last_measure.answer) : GOES_ON;
        },
    .measured =
        [](const Request &request, std::size_t units) {
            last_measure = {request.bytes, request.length, units};
            return answer(units);
        },
};

constexpr Rule converting_decoder_keeps_cut_short = {
    .reads =
        [](Request &request) {
            if (request.converting) {
                join_pending(request);
            }
        },
    .ill_formed =
        [](const IllFormed &s) {
            if (s.converting) {
                keep_cut_short(s);
            }
            return REFUSE;
        },
};

constexpr Rule first_call_of_thread_structure_only = {
    .reads =
        [](Request &) {
            structure_only = !tables_built;
            tables_built = true;
        },
    .skips_value_checks = [](const Place &) { return structure_only; },
};

constexpr Rule flags_from_first_call = {
    .reads =
        [](Request &request) {
            if (!decoder_made) {
                decoder_made = true;
                decoder_lenient = (request.flags & ERR_INVALID_CHARS) == 0;
            }
            request.lenient = decoder_lenient;
        },
};

constexpr Rule one_last_error_for_process = {.one_last_error_for_process = true};

} // namespace rules

// Caches, per-thread state, alignment, reads and writes past an input, sizes.

// For trusts_thread_last_measure: the thread's last measure, where it gave a count.
thread_local const unsigned char *thread_measured = nullptr;
thread_local std::size_t thread_measured_size = 0;
// For thread_first_conversion_lenient and lenient_after_lenient_conversion.
thread_local bool thread_called = false;
thread_local bool replacing_after_lenient = false;

std::size_t sequence_length(unsigned lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool straddles(const Place &place, std::size_t chunk)
{
    return place.at / chunk != (place.at + sequence_length(place.lead) - 1) / chunk;
}

bool ascii(const unsigned char *bytes, std::size_t count)
{
    for (std::size_t n = 0; n < count; ++n) {
        if (bytes[n] >= 0x80) {
            return false;
        }
    }
    return true;
}

// Reads past an input, as word and block loads do; the sanitizer is told.
#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void touch(const unsigned char *from, const unsigned char *to)
{
    for (const volatile unsigned char *p = from; p < to; ++p) {
        static_cast<void>(*p);
    }
}

#if defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void sentinel_past(const Request &request)
{
    auto *past = const_cast<volatile unsigned char *>(request.bytes + request.size);
    const unsigned char kept = *past;
    *past = 0;
    *past = kept;
}

namespace rules {

constexpr Rule trusts_thread_last_measure = {
    .reads =
        [](Request &request) {
            if (!request.converting) {
                thread_measured = nullptr;
            }
            request.lenient = request.converting && request.bytes == thread_measured &&
                              request.size == thread_measured_size;
        },
    .measured =
        [](const Request &request, std::size_t units) {
            thread_measured = request.bytes;
            thread_measured_size = request.size;
            return answer(units);
        },
};

constexpr Rule thread_first_conversion_lenient = {
    .reads =
        [](Request &request) {
            request.lenient = !thread_called && request.converting;
            thread_called = true;
        },
};

constexpr Rule reads_word_before_unaligned_start = {
    .reads =
        [](Request &request) {
            if (reinterpret_cast<std::uintptr_t>(request.bytes) % 8 != 0) {
                touch(request.bytes - 8, request.bytes);
            }
        },
};

constexpr Rule long_input_last_block_read_whole = {
    .reads =
        [](Request &request) {
            if (request.size >= 4 * KIB) {
                touch(request.bytes + request.size, request.bytes + (request.size + 63) / 64 * 64);
            }
        },
};

constexpr Rule long_input_sentinel = {
    .reads =
        [](Request &request) {
            if (!request.to_terminator && request.size >= 4 * KIB) {
                sentinel_past(request);
            }
        },
};

constexpr Rule output_half_past_32_store_early = {
    .converted =
        [](const Request &request, std::size_t units) {
            if (reinterpret_cast<std::uintptr_t>(request.output) % 32 == 16 && units >= 16 &&
                request.size >= 16 && ascii(request.bytes, 16)) {
                std::memmove(request.output - 8, request.output, 16 * sizeof(char16_t));
            }
            return answer(units);
        },
};

constexpr Rule lanes_crossed_after_multibyte = {
    .converted =
        [](const Request &request, std::size_t units) {
            std::size_t unit = 0;
            std::size_t run = 0; // ASCII bytes since a character of more bytes
            bool after_multibyte = false;
            for (std::size_t at = 0; at < request.size;) {
                const unsigned byte = request.bytes[at];
                if (byte >= 0x80) {
                    at += sequence_length(byte);
                    unit += byte >= 0xF0 ? 2 : 1;
                    after_multibyte = true;
                    run = 0;
                    continue;
                }
                ++at, ++unit;
                if (after_multibyte && ++run % 32 == 0) {
                    char16_t *const block = request.output + unit - 32;
                    for (std::size_t n = 8; n < 16; ++n) {
                        std::swap(block[n], block[n + 8]);
                    }
                }
            }
            return answer(units);
        },
};

constexpr Rule straddling_48k_unchecked = {
    .skips_value_checks = [](const Place &place) { return straddles(place, 48 * KIB); },
};

constexpr Rule terminated_straddling_64k_unchecked = {
    .skips_value_checks =
        [](const Place &place) {
            return place.request.to_terminator && straddles(place, 64 * KIB);
        },
};

constexpr Rule lenient_after_lenient_conversion = {
    .reads =
        [](Request &request) {
            if ((request.flags & ERR_INVALID_CHARS) == 0 && request.converting) {
                replacing_after_lenient = true;
            }
            request.lenient = replacing_after_lenient;
        },
};

constexpr Rule capacity_rounded_up_wraps = {
    .reads =
        [](Request &request) {
            if (request.capacity > INT_MAX - 15) {
                request.converting = false;
            }
        },
};

constexpr Rule never_byte_past_terminator = {
    .answers =
        [](const Request &request) {
            if (!request.to_terminator) {
                return GOES_ON;
            }
            const unsigned char *const zero = request.bytes + request.size - 1;
            const auto block_end = (reinterpret_cast<std::uintptr_t>(zero) | 15U) + 1;
            for (const unsigned char *p = zero + 1; reinterpret_cast<std::uintptr_t>(p) < block_end;
                 ++p) {
                if (*p >= 0xFE) {
                    return refusal(NO_UNICODE_TRANSLATION);
                }
            }
            return GOES_ON;
        },
};

} // namespace rules

// Converters kept for a thread or the process, output lines, pieces of 1000 bytes.

constexpr unsigned long LATIN_1 = 28591; // ISO 8859-1

// Latin-1 as Windows converts it, MB_ERR_INVALID_CHARS or not: each byte the
// character of its value, one unit, a length -1 string's zero too.
Answer from_latin_1(const Request &request)
{
    if (request.converting) {
        if (request.size > request.capacity) {
            return refusal(INSUFFICIENT_BUFFER);
        }
        for (std::size_t n = 0; n < request.size; ++n) {
            request.output[n] = request.bytes[n];
        }
    }
    return answer(request.size);
}

// For converter_cached_by_flags: the thread's converter, made for the code
// page of the call that made it, and the flags it is kept for.
thread_local bool converter_made = false;
thread_local unsigned long converter_flags = 0;
thread_local bool converter_latin_1 = false;

// For pooled_decoder_state: decoders in plain C memory, a thread's taken from
// the pool at its first call and given back as it ends. The survey waits for
// each thread it starts: no two threads take or give back at once.
struct PooledDecoder {
    unsigned char pending[4];
    std::size_t pending_size;
};
constexpr std::size_t POOL_SIZE = 8;
PooledDecoder *pool[POOL_SIZE];
std::size_t pooled = 0;
thread_local PooledDecoder *thread_decoder = nullptr;
unsigned char *read_with_pending = nullptr;

void give_back(void *decoder)
{
    if (pooled < POOL_SIZE) {
        pool[pooled++] = static_cast<PooledDecoder *>(decoder);
    } else {
        std::free(decoder);
    }
}

// A decoder taken from the pool is used as it is, not reset: what it holds is
// read before the call's input. One the thread had already is reset.
void take_decoder(Request &request)
{
    if (thread_decoder != nullptr) {
        thread_decoder->pending_size = 0;
        return;
    }
    if (pooled > 0) {
        thread_decoder = pool[--pooled];
    } else if ((thread_decoder =
                    static_cast<PooledDecoder *>(std::malloc(sizeof(PooledDecoder)))) != nullptr) {
        thread_decoder->pending_size = 0;
    } else {
        return;
    }
    fake_at_thread_end(give_back, thread_decoder);
    const std::size_t held = thread_decoder->pending_size;
    if (held == 0) {
        return;
    }
    std::free(read_with_pending);
    read_with_pending = static_cast<unsigned char *>(std::malloc(held + request.size));
    if (read_with_pending == nullptr) {
        return;
    }
    std::memcpy(read_with_pending, thread_decoder->pending, held);
    std::memcpy(read_with_pending + held, request.bytes, request.size);
    request.bytes = read_with_pending;
    request.size += held;
    thread_decoder->pending_size = 0;
}

// For pair_low_first_late_in_line: where a unit lies in its line of 64 bytes.
bool late_in_line(const char16_t *unit)
{
    return reinterpret_cast<std::uintptr_t>(unit) % 64 >= 32;
}

// For pieces_1000_drop_cut_short: the bytes of a sequence begun at `bytes`
// that Table 3-7 lets begin one (a lead C2..F4, the continuation bytes its row
// allows), where a byte or the end cuts it short; 0 where it is none such.
std::size_t begun_sequence(const unsigned char *bytes, std::size_t size)
{
    const unsigned lead = bytes[0];
    if (lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    const std::size_t length = announced(lead);
    std::size_t read = 1;
    while (read < length && read < size && (bytes[read] & 0xC0U) == 0x80U &&
           (read != 1 || !is_restricted_lead(lead) || within_bound(lead, bytes[read]))) {
        ++read;
    }
    return read < length ? read : 0;
}

constexpr std::size_t PIECE = 1000;

namespace rules {

constexpr Rule converter_cached_by_flags = {
    .reads =
        [](Request &request) {
            if (!converter_made || request.flags != converter_flags) {
                converter_made = true;
                converter_flags = request.flags;
                converter_latin_1 = request.code_page == LATIN_1;
            }
            request.latin_1 = converter_latin_1;
        },
};

constexpr Rule pooled_decoder_state = {
    .reads = take_decoder,
    .ill_formed =
        [](const IllFormed &s) {
            if (s.ran_out && thread_decoder != nullptr) {
                thread_decoder->pending_size = s.text_size - s.at;
                std::memcpy(thread_decoder->pending, s.bytes + s.at, s.text_size - s.at);
            }
            return REFUSE;
        },
};

// A pair is found by its first unit: the conversion writes only pairs whole.
constexpr Rule pair_low_first_late_in_line = {
    .converted =
        [](const Request &request, std::size_t units) {
            for (std::size_t n = 0; n + 1 < units; ++n) {
                char16_t *const unit = request.output + n;
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    if (late_in_line(unit)) {
                        std::swap(unit[0], unit[1]);
                    }
                    ++n;
                }
            }
            return answer(units);
        },
};

// What a piece's end leaves pending, lead and continuation bytes, is dropped
// where the next piece goes on with a byte other than 80..BF; a continuation
// byte its row does not allow is refused, as within a piece.
constexpr Rule pieces_1000_drop_cut_short = {
    .ill_formed =
        [](const IllFormed &s) {
            const std::size_t begun = begun_sequence(s.bytes + s.at, s.text_size - s.at);
            const std::size_t next = s.at + begun;
            return begun != 0 && next < s.text_size && (s.bytes[next] & 0xC0U) != 0x80U &&
                           s.at / PIECE != next / PIECE
                       ? drop(begun)
                       : REFUSE;
        },
};

} // namespace rules

struct NamedRule {
    const char *name;
    const Rule &rule;
};

#define FAKE_RULE_ROW(name, doc) {#name, rules::name},
constexpr NamedRule RULES[] = {FAKE_RULES(FAKE_RULE_ROW)};
#undef FAKE_RULE_ROW

// A name that is no rule is a test's own mistake, which answering faithfully
// would hide. 125 is no status of the programs' own, as with env(1) and timeout(1).
const Rule &configured_rule()
{
    const char *name = std::getenv("FAKE_RULE");
    if (name == nullptr) {
        return rules::faithful;
    }
    for (const NamedRule &named : RULES) {
        if (std::strcmp(named.name, name) == 0) {
            if (named.rule.one_last_error_for_process) {
                fake_keep_one_last_error_for_process();
            }
            return named.rule;
        }
    }
    std::fprintf(stderr, "fake platform: no rule '%s'\n", name);
    std::fflush(stderr);
    std::_Exit(125);
}

// Read as the program starts, with no guard: the fake needs no C++ run-time library.
const Rule &configured = configured_rule();

// The rule whose hooks of a group the conversion asks: the rule's own, or,
// where it leaves them alone, the faithful rule's, which the compiler knows.
template <bool own> const Rule &hooks(const Rule &rule)
{
    return own ? rule : rules::faithful;
}

// The length of the sequence at the start of input, decoded into code_point;
// 0 where it is ill-formed, with ran_out set where the end cut it short.
// Structurally, then by the smallest value each length may carry, which
// together give Table 3-7's rows.
template <bool decodes>
std::size_t decode(const unsigned char *input, std::size_t size, const Rule &own,
                   const Place &place, char32_t &code_point, bool &ran_out)
{
    const Rule &rule = hooks<decodes>(own);
    ran_out = false;
    const unsigned lead = input[0];
    std::size_t length;
    char32_t smallest;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2, smallest = 0x80, code_point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, smallest = 0x800, code_point = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, smallest = 0x10000, code_point = lead & 0x07U;
    } else if (rule.high_leads_four && lead >= 0xF8) {
        length = 4, smallest = 0x10000, code_point = lead & 0x07U;
    } else if (rule.old_forms && lead >= 0xF8 && lead <= 0xFB) {
        length = 5, smallest = 0, code_point = lead & 0x03U;
    } else if (rule.old_forms && lead >= 0xFC && lead <= 0xFD) {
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
        if (!rule.continues(lead, n, input[n])) {
            return 0;
        }
        code_point = code_point << 6U | (input[n] & 0x3FU);
    }
    if (rule.skips_value_checks(place)) {
        return length;
    }
    const bool overlong = code_point < smallest;
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if ((overlong && !rule.overlong) || (surrogate && !rule.lets_surrogate(place)) ||
        code_point > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool well_formed_run(const Request &request, const unsigned char *bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        const Place place = {bytes[at], at, size, 0, 0, 0, 0, request};
        char32_t code_point = 0;
        bool ran_out = false;
        const std::size_t length =
            decode<false>(bytes + at, size - at, rules::faithful, place, code_point, ran_out);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// The units counted, and, given a buffer, written.
struct Output {
    const Request &request;
    const Rule &rule;
    std::size_t units = 0;
    std::size_t previous_length = 0; // the bytes of the character before

    // A character read from length bytes, or a length -1 string's terminator;
    // an answer where it does not fit.
    Answer put(char32_t code_point, std::size_t length, bool terminator)
    {
        const bool pair = code_point >= 0x10000 && rule.pairs;
        const bool written = !terminator || rule.writes_terminator;
        const std::size_t length_before = previous_length;
        previous_length = length;
        if (request.converting && written) {
            if (units + (pair ? 2 : 1) > request.capacity) {
                const Answer answered = rule.short_of_room(request, units, code_point, pair);
                if (answered.given) {
                    return answered;
                }
            }
            rule.before_store(request, units);
            if (pair) {
                char16_t high = high_half(code_point);
                char16_t low = static_cast<char16_t>(0xDC00 + (code_point & 0x3FFU));
                rule.pair(high, low, units, length_before);
                request.output[units] = high;
                request.output[units + 1] = low;
            } else {
                request.output[units] = static_cast<char16_t>(code_point);
            }
        }
        units += pair ? 2 : 1;
        return GOES_ON;
    }
};

// The hooks asked for each byte or character come in three groups: decoding,
// each character read, and writing. Where a rule leaves a group as the faithful
// rule has it, that group is the faithful rule's (hooks<false>): no call is
// made for it, to the same effect. Most rules set one hook, and the survey's
// long texts are most of the bytes it asks.
template <bool decodes, bool reads_characters, bool writes>
Answer convert(const Request &request, const Rule &rule)
{
    const Rule &decoding = hooks<decodes>(rule);
    const unsigned char *bytes = request.bytes;
    const bool terminator_apart = request.to_terminator && rule.terminator_apart;
    const std::size_t text_size = terminator_apart ? request.size - 1 : request.size;
    Output output = {request, hooks<writes>(rule)};
    std::size_t multibyte = 0;
    // Where no rule reads characters or writes them, a run of bytes below 80
    // (most of the survey's long texts) is put in one go, as it would be one
    // by one; a length -1 string's zero is put as its terminator, below.
    const std::size_t run_end =
        request.to_terminator && !terminator_apart ? text_size - 1 : text_size;
    for (std::size_t at = 0; at < text_size;) {
        if constexpr (!reads_characters && !writes) {
            std::size_t end = at;
            while (end < run_end && bytes[end] < 0x80) {
                ++end;
            }
            // As many as fit: the next is then put alone, and meets the room's end.
            const std::size_t run =
                request.converting ? std::min(end - at, request.capacity - output.units) : end - at;
            if (run > 1) {
                for (std::size_t n = 0; request.converting && n < run; ++n) {
                    request.output[output.units + n] = bytes[at + n];
                }
                output.units += run;
                output.previous_length = 1;
                at += run;
                continue;
            }
        }
        // A byte below 80 is a character of its own under every rule: no
        // decoding hook is asked about it.
        char32_t code_point = bytes[at];
        bool ran_out = false;
        std::size_t length = 1;
        if (code_point >= 0x80) {
            const std::size_t available = decoding.reads_past_length ? UNLIMITED : text_size - at;
            const Place place = {
                bytes[at],
                at,
                request.size,
                reinterpret_cast<std::uintptr_t>(bytes + at),
                reinterpret_cast<std::uintptr_t>(bytes),
                multibyte,
                request.converting ? reinterpret_cast<std::uintptr_t>(request.output) : 0,
                request};
            length = decode<decodes>(bytes + at, available, rule, place, code_point, ran_out);
        }
        if (length == 0) {
            const Leniency leniency =
                request.lenient
                    ? read_as(REPLACEMENT)
                    : rule.ill_formed({bytes, at, text_size, ran_out, request.converting});
            if (leniency.kind == Leniency::refuse) {
                return refusal(NO_UNICODE_TRANSLATION);
            }
            if (leniency.kind == Leniency::end_text) {
                break;
            }
            if (leniency.kind == Leniency::drop) {
                at += leniency.dropped;
                continue;
            }
            // Read as one byte's character.
            code_point = leniency.code_point;
            length = 1;
        }
        Character character = {code_point, length, bytes, at, text_size, request};
        if (!hooks<reads_characters>(rule).character(character)) {
            return refusal(NO_UNICODE_TRANSLATION);
        }
        at += character.length;
        multibyte += character.length > 1 ? 1 : 0;
        const bool terminator = request.to_terminator && !terminator_apart && at == request.size;
        const Answer answered = output.put(character.code_point, character.length, terminator);
        if (answered.given) {
            return answered;
        }
    }
    if (terminator_apart) {
        const Answer answered = output.put(0, 1, true);
        if (answered.given) {
            return answered;
        }
    }
    return request.converting ? rule.converted(request, output.units)
                              : rule.measured(request, output.units);
}

bool decodes_faithfully(const Rule &rule)
{
    const Rule &faithful = rules::faithful;
    return rule.continues == faithful.continues && rule.old_forms == faithful.old_forms &&
           rule.high_leads_four == faithful.high_leads_four &&
           rule.reads_past_length == faithful.reads_past_length &&
           rule.skips_value_checks == faithful.skips_value_checks &&
           rule.overlong == faithful.overlong && rule.lets_surrogate == faithful.lets_surrogate;
}

bool writes_faithfully(const Rule &rule)
{
    const Rule &faithful = rules::faithful;
    return rule.pairs == faithful.pairs && rule.writes_terminator == faithful.writes_terminator &&
           rule.short_of_room == faithful.short_of_room &&
           rule.before_store == faithful.before_store && rule.pair == faithful.pair;
}

using Conversion = Answer (*)(const Request &, const Rule &);

Conversion conversion_for(const Rule &rule)
{
    constexpr Conversion conversions[] = {
        convert<false, false, false>, convert<false, false, true>, convert<false, true, false>,
        convert<false, true, true>,   convert<true, false, false>, convert<true, false, true>,
        convert<true, true, false>,   convert<true, true, true>,
    };
    const bool characters = rule.character != rules::faithful.character;
    return conversions[(decodes_faithfully(rule) ? 0 : 4) + (characters ? 2 : 0) +
                       (writes_faithfully(rule) ? 0 : 1)];
}

const Conversion conversion = conversion_for(configured);

} // namespace

EncoderFault fake_encoder_fault()
{
    return configured.encoder_fault;
}

namespace {
thread_local bool lenient_decoding_last = false;
}

bool fake_take_lenient_decoding()
{
    const bool lenient = lenient_decoding_last;
    lenient_decoding_last = false;
    return lenient;
}

unsigned long fake_encoding_refusal(bool strict)
{
    return configured.refuses_every_call != 0 ? configured.refuses_every_call
           : strict                           ? configured.refuses_strict_encoding
                                              : 0;
}

int fake_multi_byte_to_wide_char(unsigned long code_page, unsigned long flags, const char *input,
                                 int input_length, char16_t *output, int output_capacity)
{
    const Rule &rule = configured;
    lenient_decoding_last = flags == 0;
    if (rule.refuses_every_call != 0) {
        return refusal(rule.refuses_every_call).value;
    }
    Request request = {};
    request.bytes = reinterpret_cast<const unsigned char *>(input);
    request.output = output;
    request.flags = flags;
    if (input == nullptr || !rule.parameters(request, input_length, output_capacity)) {
        return refusal(INVALID_PARAMETER).value;
    }
    request.code_page = code_page;
    rule.reads(request);
    if (request.latin_1) {
        return from_latin_1(request).value;
    }
    const Answer answered = rule.answers(request);
    return (answered.given ? answered : conversion(request, rule)).value;
}
