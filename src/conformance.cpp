// Asks the platform's strict UTF-8 conversion about every class of ill-formed
// UTF-8, and about the well-formed text around it, case by case, and reports
// each answer against what Unicode requires, as TAP. Exits 0 when every answer
// is as Unicode requires, 1 otherwise.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "conformance_cases.h"
#include "platform.h"

namespace {

using conformance::Case;

// Room for any case's UTF-16 form: the platform writes into it.
constexpr std::size_t MOST_UNITS = 16;
static_assert(std::all_of(std::begin(conformance::CASES), std::end(conformance::CASES),
                          [](const Case &c) { return c.units.value_or(u"").size() <= MOST_UNITS; }),
              "a case needs more UTF-16 units than Answer holds");

// What the platform answered: nothing (refused), a size, and the units it
// wrote into a buffer of exactly the size Unicode requires.
struct Answer {
    int measured = 0;
    int converted = 0;
    Utf16Unit units[MOST_UNITS] = {};
};

Answer ask(const Case &c)
{
    Answer answer;
    answer.measured =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), c.length, nullptr, 0);
    if (answer.measured != 0 && c.units) {
        answer.converted =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), c.length,
                                answer.units, static_cast<int>(c.units->size()));
    }
    return answer;
}

bool as_required(const Case &c, const Answer &answer)
{
    if (!c.units) {
        return answer.measured == 0;
    }
    const auto size = static_cast<int>(c.units->size());
    return answer.measured == size && answer.converted == size &&
           std::equal(c.units->begin(), c.units->end(), answer.units);
}

// The output goes through fwrite alone: in C++ MinGW-w64 replaces msvcrt's
// printf with its own, which would add 30 KiB and a dozen imports to the .exe.
void put(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void put_decimal(int value)
{
    char digits[12];
    put({digits,
         static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits)});
}

// Upper-case hex in exactly `width` digits.
void put_hex(unsigned value, int width)
{
    char digits[8];
    for (int n = width - 1; n >= 0; --n, value >>= 4U) {
        digits[n] = "0123456789ABCDEF"[value & 0xFU];
    }
    put({digits, static_cast<std::size_t>(width)});
}

// "GROUP: BYTES", the bytes the platform reads as two-digit hex.
void put_subject(const Case &c)
{
    const std::size_t read = c.length == -1 ? std::strlen(c.bytes.data()) + 1 : c.bytes.size();
    put(c.group);
    put(":");
    for (std::size_t n = 0; n < read; ++n) {
        put(" ");
        put_hex(static_cast<unsigned char>(c.bytes[n]), 2);
    }
    if (c.length == -1) {
        put(" (length -1)");
    }
}

// "N unit(s)", then the units themselves where there are any.
template <class Unit> void put_units(int count, const Unit *units)
{
    put_decimal(count);
    put(count == 1 ? " unit" : " units");
    for (int n = 0; units != nullptr && n < count; ++n) {
        put(" ");
        put_hex(units[n], 4);
    }
}

// What the platform answered, against what Unicode requires.
void put_difference(const Case &c, const Answer &answer)
{
    if (answer.measured == 0) {
        put("refused");
    } else if (!c.units) {
        put("accepted as ");
        put_units<Utf16Unit>(answer.measured, nullptr);
    } else if (answer.converted == 0) {
        put("measured as ");
        put_units<Utf16Unit>(answer.measured, nullptr);
        put(", then refused to convert");
    } else {
        put("accepted as ");
        put_units(answer.converted, answer.units);
    }
    put("; Unicode: ");
    if (c.units) {
        put_units(static_cast<int>(c.units->size()), c.units->data());
    } else {
        put("ill-formed");
    }
}

} // namespace

int main()
{
    // Version 13: the output uses nothing that 14 added, TAP 14 harnesses read it
    // as theirs, and harnesses older than 14 (Test::Harness before 3.48, which
    // Debian 12's prove is) fail a stream that says 14.
    put("TAP version 13\n1..");
    put_decimal(static_cast<int>(std::size(conformance::CASES)));
    put("\n");
    bool all_as_required = true;
    int number = 0;
    for (const Case &c : conformance::CASES) {
        const Answer answer = ask(c);
        const bool ok = as_required(c, answer);
        put(ok ? "ok " : "not ok ");
        put_decimal(++number);
        put(" - ");
        put_subject(c);
        if (!ok) {
            put(" ");
            put_difference(c, answer);
        }
        put("\n");
        all_as_required = all_as_required && ok;
    }
    // As for the probe, the status carries the verdict whether or not the lines were written.
    return all_as_required ? 0 : 1;
}
