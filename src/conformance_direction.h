// The two directions strict-utf8-conformance asks the platform to convert in:
// decoding UTF-8 to UTF-16 (MultiByteToWideChar with MB_ERR_INVALID_CHARS)
// and encoding UTF-16 as UTF-8 (WideCharToMultiByte with WC_ERR_INVALID_CHARS).
// A direction is what a call is given and what it writes, what Unicode
// requires of what it is given (its recogniser), and the inputs its histories
// ask; the survey's machinery is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "well_formed_utf16.h"
#include "well_formed_utf8.h"

namespace conformance {

struct Encoding;

struct Decoding {
    using Other = Encoding;
    using Given = unsigned char;
    using Required = char16_t;
    using Reading = utf8::Reading;
    static constexpr std::uint32_t STRICT_FLAGS = 0x08; // MB_ERR_INVALID_CHARS
    // What a report calls one of what a call is given, and one of what it writes.
    static constexpr std::string_view GIVEN_NAME = "byte";
    static constexpr std::string_view WRITTEN_NAME = "unit";
    // The most units any conversion of one byte can write.
    static constexpr std::size_t MOST_PER_GIVEN = 1;
    static constexpr Given LETTER = 'A';
    // What a history asks before a judged call: a sequence cut short, which a
    // converter that keeps state from call to call would carry into the next
    // (measured, and converted); and what another thread asks between a
    // judged call and the read of its last error, refused for its length 0.
    static constexpr Given CUT_SHORT[] = {0xE3, 0x81};
    static constexpr Given CUT_SHORT_CONVERTED[] = {0xC2};
    static constexpr Given OTHER_THREAD[] = {'A'};

    static constexpr Reading read(const Given *given, std::size_t size, Required *required)
    {
        return utf8::read(given, size, required);
    }
    static constexpr std::size_t count(const Reading &reading) { return reading.units; }
    static constexpr std::size_t encode(char32_t code_point, Given *given)
    {
        return utf8::encode(code_point, given);
    }
    // Whether a conversion refused for lack of room may leave only whole
    // characters within its capacity; decoding leaves that to the platform.
    static constexpr bool WHOLE_CHARACTERS_WHEN_SHORT = false;
    static constexpr bool begins_character(Required) { return true; }
};

struct Encoding {
    using Other = Decoding;
    using Given = char16_t;
    using Required = unsigned char;
    using Reading = utf16::Reading;
    static constexpr std::uint32_t STRICT_FLAGS = 0x80; // WC_ERR_INVALID_CHARS
    static constexpr std::string_view GIVEN_NAME = "unit";
    static constexpr std::string_view WRITTEN_NAME = "byte";
    // The most bytes any conversion of one unit can write (U+FFFD, or a
    // surrogate's three-byte form).
    static constexpr std::size_t MOST_PER_GIVEN = 3;
    static constexpr Given LETTER = u'A';
    static constexpr Given CUT_SHORT[] = {0xD83D};
    static constexpr Given CUT_SHORT_CONVERTED[] = {0xD800};
    static constexpr Given OTHER_THREAD[] = {u'A'};

    static constexpr Reading read(const Given *given, std::size_t size, Required *required)
    {
        return utf16::read(given, size, required);
    }
    static constexpr std::size_t count(const Reading &reading) { return reading.bytes; }
    static constexpr std::size_t encode(char32_t code_point, Given *given)
    {
        return utf16::encode(code_point, given);
    }
    // Too little room: what is written is the bytes of whole characters.
    static constexpr bool WHOLE_CHARACTERS_WHEN_SHORT = true;
    static constexpr bool begins_character(Required byte) { return (byte & 0xC0U) != 0x80U; }
};

} // namespace conformance
