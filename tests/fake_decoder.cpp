// A fake that converts UTF-8 as MultiByteToWideChar does, by the rule that
// FAKE_RULE names, each a real kind of leniency:
//   faithful                   strict, as Unicode requires
//   accepts_everything         ignores the flag: each ill-formed byte becomes U+FFFD
//   refuses_everything         refuses every request, as a platform that rejects the flag
//   surrogates                 lets encoded surrogates through (CESU-8 and the like)
//   overlong                   lets overlong forms through
//   supplementary_as_one_unit  writes a character past U+FFFF as one unit
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fake_platform.h"

namespace {

struct Rule {
    bool refuses_everything = false;
    bool substitutes = false;
    bool surrogates = false;
    bool overlong = false;
    bool supplementary_as_one_unit = false;
};

Rule configured_rule()
{
    const char *configured = std::getenv("FAKE_RULE");
    const std::string_view name = configured == nullptr ? "faithful" : configured;
    Rule rule;
    rule.refuses_everything = name == "refuses_everything";
    rule.substitutes = name == "accepts_everything";
    rule.surrogates = name == "surrogates";
    rule.overlong = name == "overlong";
    rule.supplementary_as_one_unit = name == "supplementary_as_one_unit";
    return rule;
}

constexpr char32_t REPLACEMENT = 0xFFFD;

// The length of the sequence at the start of input, decoded into code_point;
// 0 where it is ill-formed. Structurally, then by the smallest value each
// length may carry, which together give Table 3-7's rows.
std::size_t decode(const unsigned char *input, std::size_t size, const Rule &rule,
                   char32_t &code_point)
{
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
    } else {
        return 0;
    }
    if (size < length) {
        return 0;
    }
    for (std::size_t n = 1; n < length; ++n) {
        if ((input[n] & 0xC0U) != 0x80U) {
            return 0;
        }
        code_point = code_point << 6U | (input[n] & 0x3FU);
    }
    const bool overlong = code_point < smallest;
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if ((overlong && !rule.overlong) || (surrogate && !rule.surrogates) || code_point > 0x10FFFF) {
        return 0;
    }
    return length;
}

} // namespace

int fake_multi_byte_to_wide_char(unsigned long, unsigned long, const char *input, int input_length,
                                 char16_t *output, int output_capacity)
{
    static const Rule rule = configured_rule();
    if (rule.refuses_everything || input == nullptr || input_length == 0 || input_length < -1) {
        return 0;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(input);
    const std::size_t size =
        input_length == -1 ? std::strlen(input) + 1 : static_cast<std::size_t>(input_length);
    int units = 0;
    for (std::size_t at = 0; at < size;) {
        char32_t code_point = 0;
        std::size_t length = decode(bytes + at, size - at, rule, code_point);
        if (length == 0) {
            if (!rule.substitutes) {
                return 0;
            }
            code_point = REPLACEMENT, length = 1;
        }
        at += length;
        const bool pair = code_point >= 0x10000 && !rule.supplementary_as_one_unit;
        if (output_capacity > 0) {
            if (units + (pair ? 2 : 1) > output_capacity) {
                return 0;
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
    return units;
}
