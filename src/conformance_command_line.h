// What strict-utf8-conformance's command line asks for: the survey, with its
// seed; its help; its version; or nothing it takes, said why on standard error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "conformance_lines.h"
#include "conformance_sink.h"
#include "platform.h"

namespace conformance {

// A plain decimal number that fits, or false.
inline bool read_decimal(std::string_view digits, unsigned long long &value)
{
    constexpr unsigned long long MOST = ~0ULL;
    value = 0;
    for (const char digit : digits) {
        const unsigned next = static_cast<unsigned>(digit - '0');
        // Constant divisors alone: a 32-bit build would call libgcc for any other.
        if (next > 9 || value > MOST / 10 || (value == MOST / 10 && next > MOST % 10)) {
            return false;
        }
        value = value * 10 + next;
    }
    return !digits.empty();
}

inline constexpr std::string_view USAGE = "usage: strict-utf8-conformance [--seed N]\n"
                                          "       strict-utf8-conformance --help | --version\n";

inline void put_help(Sink &out)
{
    out.put(USAGE);
    out.put("Asks the platform's strict UTF-8 conversion about named cases and families of\n"
            "inputs made from the Unicode Standard's definition, and reports each as TAP:\n"
            "lines 1 to ");
    put_decimal(out, DECODING_LINES);
    out.put(" decode UTF-8 (MultiByteToWideChar), lines ");
    put_decimal(out, DECODING_LINES + 1);
    out.put(" to ");
    put_decimal(out, LINES);
    out.put("\nencode UTF-16 (WideCharToMultiByte).\n"
            "  --seed N   ask another sample of random texts (N decimal, at most\n"
            "             18446744073709551615; default 1)\n"
            "  --help     show this and exit\n"
            "  --version  show the survey's name and version and exit\n"
            "Exit status:\n"
            "  0  every answer as Unicode requires, and the whole report written\n"
            "  1  an answer not as Unicode requires, or a read past an input or a write into\n"
            "     it (Bail out!)\n"
            "  2  a command line it does not take\n"
            "  3  the survey could not run whole (no call answered at all, calls not made\n"
            "     for want of a thread, memory that could not be had, strict encoding\n"
            "     refused for its flag), or its report could not be written whole; a line\n"
            "     on standard error says which\n");
    out.put(READ_MORE);
}

// An argument as typed, and as a message shows it. The survey takes ASCII
// alone: on Windows the wide command line is read, since the ANSI one maps
// letters past ASCII to look-alikes (a full-width hyphen to '-', a full-width
// digit to a digit).
struct Argument {
    static constexpr std::size_t LONGEST = 64;
    char text[LONGEST] = {};
    std::size_t size = 0;
    bool ascii = true;
    bool too_long = false;
    // Its first LONGEST units, each that is not printable ASCII escaped (\n,
    // \xHH, or on Windows past ASCII \uHHHH), so that a message stays one line
    // and puts no control character on a terminal; "..." where it is longer.
    Note shown;
    std::string_view view() const { return {text, size}; }
    std::string_view as_shown() const { return {shown.text, shown.size}; }
};

inline Argument argument_of(const ArgumentUnit *given)
{
    Argument argument;
    Sink shown(argument.shown);
    for (std::size_t count = 0; given[count] != 0; ++count) {
        if (count == Argument::LONGEST) {
            argument.too_long = true;
            shown.put("...");
            break;
        }
        const auto unit = static_cast<std::make_unsigned_t<ArgumentUnit>>(given[count]);
        argument.ascii = argument.ascii && unit <= 0x7F;
        if (unit <= 0x7F) {
            argument.text[argument.size++] = static_cast<char>(unit);
        }
        if (unit == '\n' || unit == '\t' || unit == '\r' || unit == '\\') {
            shown.put(unit == '\n' ? "\\n" : unit == '\t' ? "\\t" : unit == '\r' ? "\\r" : "\\\\");
        } else if (unit >= 0x20 && unit < 0x7F) {
            const char printable = static_cast<char>(unit);
            shown.put({&printable, 1});
        } else if (sizeof(ArgumentUnit) > 1 && unit > 0x7F) {
            shown.put("\\u");
            put_hex(shown, unit, 4);
        } else {
            shown.put("\\x");
            put_hex(shown, unit, 2);
        }
    }
    return argument;
}

inline constexpr std::string_view NOT_ASCII =
    ": not ASCII: the survey takes only the ASCII options "
    "--seed, --help and --version, and a decimal seed";
inline constexpr std::string_view TOO_LONG = ": longer than any option or seed";

// Not string_view's starts_with or substr, whose check of the position would
// bring in the C++ library's exceptions.
inline bool begins_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

enum class Request { survey, help, version, refused };

// What the command line asks for, and the seed; where it is refused, a line
// on standard error says why, and the usage follows.
inline Request read_command_line(int argc, const ArgumentUnit *const *argv,
                                 unsigned long long &seed, Sink &errors)
{
    bool seed_given = false;
    for (int n = 1; n < argc; ++n) {
        const Argument argument = argument_of(argv[n]);
        const std::string_view text = argument.view();
        const std::string_view shown = argument.as_shown();
        if (!argument.ascii) {
            complain(errors, shown, NOT_ASCII);
        } else if (argument.too_long) {
            complain(errors, shown, TOO_LONG);
        } else if ((text == "--help" || text == "--version") && argc == 2) {
            return text == "--help" ? Request::help : Request::version;
        } else if (text == "--help" || text == "--version") {
            complain(errors, text, " takes no other argument");
        } else if (begins_with(text, "--seed=")) {
            const std::string_view given(shown.data() + 7, shown.size() - 7);
            complain(errors, shown, ": the seed is an argument of its own, as in --seed ", given);
        } else if (text != "--seed") {
            complain(errors, shown,
                     begins_with(text, "-") ? ": no such option (--help lists them)"
                                            : ": the survey takes no operand");
        } else if (seed_given) {
            complain(errors, "--seed is given twice");
        } else if (++n == argc) {
            complain(errors, "--seed: the seed is missing");
        } else {
            const Argument number = argument_of(argv[n]);
            const std::string_view digits = number.view();
            const std::string_view shown_digits = number.as_shown();
            seed_given = true;
            if (!number.ascii) {
                complain(errors, "--seed ", shown_digits, NOT_ASCII);
            } else if (number.too_long) {
                complain(errors, "--seed ", shown_digits, TOO_LONG);
            } else if (digits.empty() ||
                       digits.find_first_not_of("0123456789") != std::string_view::npos) {
                complain(errors, "--seed ", shown_digits,
                         ": the seed is a decimal number, written in the digits 0 to 9");
            } else if (!read_decimal(digits, seed)) {
                complain(errors, "--seed ", digits, ": the seed is at most 18446744073709551615");
            } else {
                continue;
            }
        }
        errors.put(USAGE);
        return Request::refused;
    }
    return Request::survey;
}

} // namespace conformance
