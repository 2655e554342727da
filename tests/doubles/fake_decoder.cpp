// A fake that converts UTF-8 as MultiByteToWideChar does, by the rule that
// FAKE_RULE names, each a real kind of leniency or fault:
//   faithful                     strict, as Unicode requires
//   accepts_everything           ignores the flag: each ill-formed byte becomes U+FFFD
//   refuses_everything           refuses every request as ill-formed
//   not_answered                 answers every request with ERROR_INVALID_FLAGS (NT 4.0)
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
// The error codes are Windows' documented values, spelled out here on purpose.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fake_platform.h"

namespace {

constexpr unsigned long INVALID_PARAMETER = 87;
constexpr unsigned long INSUFFICIENT_BUFFER = 122;
constexpr unsigned long INVALID_FLAGS = 1004;
constexpr unsigned long NO_UNICODE_TRANSLATION = 1113;

struct Rule {
    std::string_view name;

    bool is(std::string_view other) const { return name == other; }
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

// The length of the sequence at the start of input, decoded into code_point;
// 0 where it is ill-formed. Structurally, then by the smallest value each
// length may carry, which together give Table 3-7's rows.
std::size_t decode(const unsigned char *input, std::size_t size, const Rule &rule,
                   char32_t &code_point)
{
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
        if (n >= size || !continues(input[n], rule)) {
            return 0;
        }
        code_point = code_point << 6U | (input[n] & 0x3FU);
    }
    const bool overlong = code_point < smallest;
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if ((overlong && !rule.is("overlong")) || (surrogate && !rule.is("surrogates")) ||
        code_point > 0x10FFFF) {
        return 0;
    }
    return length;
}

int refuse(unsigned long error)
{
    fake_set_last_error(error);
    return 0;
}

} // namespace

int fake_multi_byte_to_wide_char(unsigned long, unsigned long, const char *input, int input_length,
                                 char16_t *output, int output_capacity)
{
    static const Rule rule = configured_rule();
    if (rule.is("not_answered")) {
        return refuse(INVALID_FLAGS);
    }
    if (rule.is("refuses_everything")) {
        return refuse(NO_UNICODE_TRANSLATION);
    }
    if (input == nullptr || input_length == 0 || output_capacity < 0) {
        return refuse(INVALID_PARAMETER);
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(input);
    const bool to_terminator = input_length < 0;
    const std::size_t size =
        to_terminator ? std::strlen(input) + 1 : static_cast<std::size_t>(input_length);
    const bool converting = output_capacity > 0;
    const auto capacity = static_cast<std::size_t>(output_capacity);
    std::size_t units = 0;
    for (std::size_t at = 0; at < size;) {
        char32_t code_point = 0;
        const std::size_t available = rule.is("reads_past_length") ? UNLIMITED : size - at;
        std::size_t length = decode(bytes + at, available, rule, code_point);
        if (length == 0) {
            if (rule.is("accepts_everything")) {
                code_point = REPLACEMENT;
            } else if (converting && rule.is("converts_when_given_a_buffer")) {
                code_point = bytes[at];
            } else {
                return refuse(NO_UNICODE_TRANSLATION);
            }
            length = 1;
        }
        at += length;
        const bool pair = code_point >= 0x10000 && !rule.is("supplementary_as_one_unit");
        const bool terminator = to_terminator && at == size;
        if (converting && !(terminator && rule.is("terminator_not_written"))) {
            if (pair && units + 1 == capacity && rule.is("half_pair_when_short")) {
                output[units] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
                return static_cast<int>(capacity);
            }
            if (units + (pair ? 2 : 1) > capacity) {
                return refuse(INSUFFICIENT_BUFFER);
            }
            if (pair) {
                output[units] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
                output[units + 1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FFU));
            } else {
                output[units] = static_cast<char16_t>(code_point);
            }
        }
        units += pair ? 2 : 1;
    }
    if (converting && rule.is("writes_past_capacity")) {
        output[units] = 0;
    }
    return static_cast<int>(units);
}
