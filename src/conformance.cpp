// Asks the platform's strict UTF-8 conversion about every class of ill-formed
// UTF-8, and about the well-formed text around it, case by case, both measuring
// and converting, and reports each answer against what Unicode requires, as
// TAP. Exits 0 when every answer is as Unicode requires, 1 otherwise.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "conformance_cases.h"
#include "platform.h"

namespace {

using conformance::Case;

// How many bytes the platform reads of a case: with length -1, up to and
// including the first zero, which may be the literal's own after its bytes.
constexpr std::size_t bytes_read(const Case &c)
{
    return c.length == -1 ? std::min(c.bytes.find('\0'), c.bytes.size()) + 1
                          : static_cast<std::size_t>(c.length);
}

// The buffer a conversion gets: exactly the units Unicode requires, or where
// the bytes are ill-formed, one unit a byte, the most any conversion of them
// can need (with less, Windows may answer for lack of room before it sees
// the ill-formed bytes); or the case's own, too small.
constexpr std::size_t capacity_for(const Case &c)
{
    if (c.capacity != 0) {
        return static_cast<std::size_t>(c.capacity);
    }
    return c.units ? c.units->size() : bytes_read(c);
}

// A value no case expects, so a unit left unwritten shows; checked below, as
// are GUARD units past the capacity, where nothing may be written.
constexpr char16_t UNWRITTEN = 0xFDEF;
constexpr std::size_t GUARD = 16;

constexpr bool well_made(const Case &c)
{
    const bool reads_within = c.length == -1 || (c.length > 0 && bytes_read(c) <= c.bytes.size());
    const bool given_too_small = c.capacity == 0 || (c.units && capacity_for(c) < c.units->size());
    return reads_within && given_too_small &&
           c.units.value_or(u"").find(UNWRITTEN) == std::u16string_view::npos;
}
static_assert(std::all_of(std::begin(conformance::CASES), std::end(conformance::CASES), well_made),
              "a case reads past its bytes, is given a buffer large enough, or expects UNWRITTEN");

constexpr std::size_t MOST_UNITS = [] {
    std::size_t most = 0;
    for (const Case &c : conformance::CASES) {
        most = std::max(most, capacity_for(c));
    }
    return most;
}();

// One call's result, and the last error where it was 0.
struct Reply {
    int result = 0;
    std::uint32_t error = 0;
};

struct Answer {
    Reply measured;
    Reply converted;
    std::size_t capacity = 0;
    Utf16Unit buffer[MOST_UNITS + GUARD];
};

Reply call(const Case &c, Utf16Unit *output, std::size_t capacity)
{
    // A call that succeeds leaves the last error as it was.
    SetLastError(0);
    const int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), c.length,
                                           output, static_cast<int>(capacity));
    const std::uint32_t error = result == 0 ? GetLastError() : 0;
    return {result, error};
}

void ask(const Case &c, Answer &answer)
{
    answer.measured = call(c, nullptr, 0);
    answer.capacity = capacity_for(c);
    std::fill_n(answer.buffer, answer.capacity + GUARD, UNWRITTEN);
    answer.converted = call(c, answer.buffer, answer.capacity);
}

bool refused(const Reply &reply, std::uint32_t error)
{
    return reply.result == 0 && reply.error == error;
}

// Nothing past the capacity: whatever a refusal leaves within it is the platform's business.
bool guard_untouched(const Answer &answer)
{
    const Utf16Unit *guard = answer.buffer + answer.capacity;
    return std::all_of(guard, guard + GUARD, [](Utf16Unit unit) { return unit == UNWRITTEN; });
}

bool as_required(const Case &c, const Answer &answer)
{
    if (!guard_untouched(answer)) {
        return false;
    }
    if (!c.units) {
        return refused(answer.measured, ERROR_NO_UNICODE_TRANSLATION) &&
               refused(answer.converted, ERROR_NO_UNICODE_TRANSLATION);
    }
    const auto size = static_cast<int>(c.units->size());
    if (answer.measured.result != size) {
        return false;
    }
    if (c.capacity != 0) {
        return refused(answer.converted, ERROR_INSUFFICIENT_BUFFER);
    }
    return answer.converted.result == size &&
           std::equal(c.units->begin(), c.units->end(), answer.buffer);
}

// The output goes through fwrite alone: in C++ MinGW-w64 replaces msvcrt's
// printf with its own, which would add 30 KiB and a dozen imports to the .exe.
void put(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void put_decimal(std::size_t value)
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

// Items in hex, each after a space; a long run as its first and last few,
// which is where a fault in one shows.
template <class Item, class PutItem>
void put_run(const Item *items, std::size_t count, PutItem put_item)
{
    constexpr std::size_t SHOWN = 8;
    for (std::size_t n = 0; n < count; ++n) {
        if (count > 3 * SHOWN && n == SHOWN) {
            put(" ...");
            n = count - SHOWN;
        }
        put(" ");
        put_item(items[n]);
    }
}

void put_bytes(const char *bytes, std::size_t count)
{
    put_run(bytes, count, [](char byte) { put_hex(static_cast<unsigned char>(byte), 2); });
}

// A unit not written shows as ----.
template <class Unit> void put_unit_values(const Unit *units, std::size_t count)
{
    put_run(units, count, [](Unit unit) {
        if (unit == UNWRITTEN) {
            put("----");
        } else {
            put_hex(unit, 4);
        }
    });
}

void put_units(std::size_t count)
{
    put_decimal(count);
    put(count == 1 ? " unit" : " units");
}

// "GROUP: BYTES", the bytes the platform is given, then those the literal has
// past them, which it must not read.
void put_subject(const Case &c)
{
    const std::size_t read = bytes_read(c);
    put(c.group);
    put(":");
    put_bytes(c.bytes.data(), read);
    if (read > 3 * 8) {
        put(" (");
        put_decimal(read);
        put(" bytes)");
    }
    if (c.length == -1) {
        put(" (length -1)");
    }
    if (read < c.bytes.size()) {
        put(", not read:");
        put_bytes(c.bytes.data() + read, c.bytes.size() - read);
    }
    if (c.capacity != 0) {
        put(", into ");
        put_units(static_cast<std::size_t>(c.capacity));
    }
}

struct ErrorName {
    std::uint32_t code;
    std::string_view name;
};

constexpr ErrorName ERROR_NAMES[] = {
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    {ERROR_INSUFFICIENT_BUFFER, "ERROR_INSUFFICIENT_BUFFER"},
    {ERROR_INVALID_FLAGS, "ERROR_INVALID_FLAGS"},
    {ERROR_NO_UNICODE_TRANSLATION, "ERROR_NO_UNICODE_TRANSLATION"},
};

void put_error(std::uint32_t error)
{
    put("error ");
    put_decimal(error);
    for (const ErrorName &known : ERROR_NAMES) {
        if (known.code == error) {
            put(" ");
            put(known.name);
        }
    }
}

// The units, a refusal and its reason, or for any other error, no answer at all.
void put_reply(const Reply &reply)
{
    if (reply.result != 0) {
        put_units(static_cast<std::size_t>(reply.result));
        return;
    }
    if (reply.error == ERROR_NO_UNICODE_TRANSLATION) {
        put("refused as ill-formed, ");
    } else if (reply.error == ERROR_INSUFFICIENT_BUFFER) {
        put("refused for lack of room, ");
    } else {
        put("not answered, ");
    }
    put_error(reply.error);
}

// The TAP 13 diagnostic under a "not ok" line, as YAML: what the platform
// answered, and what Unicode requires.
void put_diagnostic(const Case &c, const Answer &answer)
{
    put("  ---\n  measured: ");
    put_reply(answer.measured);
    put("\n  converted: into ");
    put_units(answer.capacity);
    put(", ");
    put_reply(answer.converted);
    if (answer.converted.result > 0) {
        put(", wrote");
        put_unit_values(answer.buffer, std::min(static_cast<std::size_t>(answer.converted.result),
                                                answer.capacity));
    }
    if (!guard_untouched(answer)) {
        put(", and past the capacity");
        const Utf16Unit *guard = answer.buffer + answer.capacity;
        std::size_t written = GUARD;
        while (guard[written - 1] == UNWRITTEN) {
            --written;
        }
        put_unit_values(guard, written);
    }
    put("\n  required: ");
    if (!c.units) {
        put("refused as ill-formed, ");
        put_error(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        put_units(c.units->size());
        put_unit_values(c.units->data(), c.units->size());
        if (c.capacity != 0) {
            put(", so refused for lack of room, ");
            put_error(ERROR_INSUFFICIENT_BUFFER);
        }
    }
    put(", nothing written past the capacity\n  ...\n");
}

} // namespace

int main()
{
    // Version 13: the output uses nothing that 14 added, TAP 14 harnesses read it
    // as theirs, and harnesses older than 14 (Test::Harness before 3.48, which
    // Debian 12's prove is) fail a stream that says 14.
    put("TAP version 13\n1..");
    put_decimal(std::size(conformance::CASES));
    put("\n");
    bool all_as_required = true;
    std::size_t number = 0;
    Answer answer;
    for (const Case &c : conformance::CASES) {
        ask(c, answer);
        const bool ok = as_required(c, answer);
        put(ok ? "ok " : "not ok ");
        put_decimal(++number);
        put(" - ");
        put_subject(c);
        put("\n");
        if (!ok) {
            put_diagnostic(c, answer);
        }
        all_as_required = all_as_required && ok;
    }
    // As for the probe, the status carries the verdict whether or not the lines were written.
    return all_as_required ? 0 : 1;
}
