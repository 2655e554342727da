// A fake that encodes UTF-16 as UTF-8 as WideCharToMultiByte does, strictly
// with WC_ERR_INVALID_CHARS and writing U+FFFD for each ill-formed unit
// without it. Faithful but for the rules of encoders' faults (EncoderFault in
// tests/doubles/fake_platform.h) and those that refuse every call of the
// platform (tests/doubles/fake_rules.h), whose refusal it gives too. The error
// codes are Windows' documented values, spelled out here on purpose.
#include <climits>
#include <cstddef>

#include "fake_platform.h"

namespace {

constexpr unsigned long INVALID_PARAMETER = 87;
constexpr unsigned long INSUFFICIENT_BUFFER = 122;
constexpr unsigned long INVALID_FLAGS = 1004;
constexpr unsigned long NO_UNICODE_TRANSLATION = 1113;

constexpr unsigned long ERR_INVALID_CHARS = 0x80; // WC_ERR_INVALID_CHARS
constexpr unsigned long UTF_8 = 65001;

// Lets a failing path set the last error and return 0 in one statement.
int refusal(unsigned long error)
{
    fake_set_last_error(error);
    return 0;
}

// Writes a scalar value's bytes; returns their count.
std::size_t bytes_of(char32_t value, unsigned char *bytes)
{
    // The caller's array must have room for four bytes. Surrogates aren't rejected here: 0xD800
    // takes the three-byte branch and gives ED A0 80, which the surrogate faults below rely on.
    if (value < 0x80) {
        bytes[0] = static_cast<unsigned char>(value);
        return 1;
    }
    if (value < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | value >> 6);
        bytes[1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | value >> 12);
        bytes[1] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | value >> 18);
    bytes[1] = static_cast<unsigned char>(0x80 | (value >> 12 & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
    return 4;
}

} // namespace

int fake_wide_char_to_multi_byte(unsigned long code_page, unsigned long given_flags,
                                 const char16_t *input, int input_length, char *output,
                                 int output_capacity, const char *default_char,
                                 int *used_default_char)
{
    const EncoderFault fault = fake_encoder_fault();
    // The call to fake_take_lenient_decoding stands first in the condition so that it runs on
    // every call, whatever the fault is. Swapped, the && would skip it under other faults.
    const unsigned long flags =
        fake_take_lenient_decoding() && fault == EncoderFault::lenient_after_lenient_decoding
            ? 0
            : given_flags;
    // This comes before the argument checks, so its error wins over theirs. It is told the
    // strictness in force, not the flag the caller gave.
    if (const unsigned long error = fake_encoding_refusal(flags == ERR_INVALID_CHARS); error != 0) {
        return refusal(error);
    }
    if (flags != ERR_INVALID_CHARS && flags != 0) {
        return refusal(INVALID_FLAGS);
    }
    // A null output is accepted with a capacity of 0, which is how a caller asks only for the
    // size.
    if (code_page != UTF_8 || input == nullptr || input_length == 0 || output_capacity < 0 ||
        (output == nullptr && output_capacity > 0) || default_char != nullptr ||
        used_default_char != nullptr) {
        return refusal(INVALID_PARAMETER);
    }
    std::size_t size = static_cast<std::size_t>(input_length);
    // Any negative length means terminated input. The terminator is counted and converted too:
    // "ab" gives a size of 3.
    if (input_length < 0) {
        for (size = 0; input[size] != 0; ++size) {
        }
        ++size;
    }
    const bool one_pass = fault == EncoderFault::surrogate_as_three_bytes_from_64k && size >= 65536;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    std::size_t written = 0;
    for (std::size_t at = 0; at < size; ++at) {
        const char16_t unit = input[at];
        // ASCII, most of the survey's text, as every fault takes it.
        if (unit < 0x80) {
            // With a capacity of 0 nothing is stored, only counted, so output may be null.
            if (capacity != 0) {
                if (written == capacity) {
                    return refusal(INSUFFICIENT_BUFFER);
                }
                output[written] = static_cast<char>(unit);
            }
            ++written;
            continue;
        }
        char32_t value = unit;
        const bool next_is_high =
            at + 1 < size && input[at + 1] >= 0xD800 && input[at + 1] <= 0xDBFF;
        // The fault reads the unit past the length where a high surrogate ends it.
        const bool read_past = fault == EncoderFault::high_paired_past_length && input_length > 0 &&
                               unit >= 0xD800 && unit <= 0xDBFF;
        // With read_past, the unit at input[size] is read, so under that fault the caller's buffer
        // must extend one unit beyond the length.
        const bool next_is_low =
            (at + 1 < size || read_past) && input[at + 1] >= 0xDC00 && input[at + 1] <= 0xDFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF && next_is_low) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
            value = 0x10000 + ((unit - 0xD800U) << 10U | (input[at + 1] - 0xDC00U));
            // Skips the second unit of the pair, which would otherwise be taken as a lone
            // surrogate.
            ++at;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && next_is_high &&
                   fault == EncoderFault::reversed_pair_accepted) {
            value = 0x10000 + ((input[at + 1] - 0xD800U) << 10U | (unit - 0xDC00U));
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 == size &&
                   fault == EncoderFault::high_at_length_end_dropped) {
            // Adds nothing to the count, so an input of this unit alone returns 0 without setting
            // an error.
            continue;
        } else if (unit >= 0xD800 && unit <= 0xDFFF &&
                   fault != EncoderFault::surrogate_as_three_bytes && !one_pass) {
            // Pairs were taken above, so this surrogate is ill-formed. Under the two three-byte
            // faults this branch is skipped, and value stays a surrogate even with the strict
            // flag.
            if (flags == ERR_INVALID_CHARS) {
                return refusal(NO_UNICODE_TRANSLATION);
            }
            value = 0xFFFD;
        }
        unsigned char bytes[4];
        const std::size_t count = bytes_of(value, bytes);
        if (capacity != 0) {
            // A character that doesn't fit whole is normally not begun, though earlier ones stay
            // in output. Under the fault, with capacity 4 and 2 written, a three-byte character
            // leaves its first two bytes.
            if (written + count > capacity) {
                for (std::size_t n = 0;
                     fault == EncoderFault::half_character_when_short && written + n < capacity;
                     ++n) {
                    output[written + n] = static_cast<char>(bytes[n]);
                }
                return refusal(INSUFFICIENT_BUFFER);
            }
            for (std::size_t n = 0; n < count; ++n) {
                output[written + n] = static_cast<char>(bytes[n]);
            }
        }
        // Counted in both modes, so a sizing call returns what the writing call needs.
        written += count;
    }
    // A unit can take three bytes, so a long input's count can exceed int even when its length
    // doesn't.
    return written <= INT_MAX ? static_cast<int>(written) : refusal(INSUFFICIENT_BUFFER);
}
