// Asks the platform's strict UTF-8 conversion about named cases of every class
// of ill-formed UTF-8 and of the well-formed text around it, and about families
// of inputs made from the definition (src/conformance_families.h), measuring
// and converting each, and reports each case and each family against what
// Unicode requires, as TAP. Exits 0 when every answer is as Unicode requires,
// 1 otherwise, and 2 on a command line it does not take.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "conformance_cases.h"
#include "conformance_families.h"
#include "platform.h"
#include "well_formed_utf8.h"

namespace {

using conformance::Case;
using conformance::Input;

// A value no case expects, so a unit left unwritten shows; checked below, as
// are GUARD units past the capacity, where nothing may be written.
constexpr char16_t UNWRITTEN = 0xFDEF;
constexpr std::size_t GUARD = 16;

constexpr bool well_made(const Case &c)
{
    const std::size_t read = conformance::bytes_read(c);
    const bool reads_within = c.length == -1 || (c.length > 0 && read <= conformance::size_of(c));
    const std::size_t units =
        c.before->count * c.before->units.size() + c.units.value_or(u"").size();
    const bool given_too_small =
        c.capacity == 0 || (c.units && static_cast<std::size_t>(c.capacity) < units);
    return reads_within && given_too_small &&
           c.units.value_or(u"").find(UNWRITTEN) == std::u16string_view::npos &&
           conformance::size_of(c) < conformance::ARENA_SIZE;
}
static_assert(std::all_of(std::begin(conformance::CASES), std::end(conformance::CASES), well_made),
              "a case reads past its bytes, is given a buffer large enough, or expects UNWRITTEN");

// Where inputs are made, what Unicode requires of them, and what the platform writes.
unsigned char arena_storage[conformance::ARENA_STORAGE];
char16_t required_units[conformance::ARENA_SIZE];
Utf16Unit buffer[conformance::ARENA_SIZE + conformance::ROOMY + GUARD];

// The output goes through fwrite alone: in C++ MinGW-w64 replaces msvcrt's
// printf with its own, which would add 30 KiB and a dozen imports to the .exe.
// What a family finds wrong is kept in a note until its line is written.
struct Note {
    char text[1536];
    std::size_t size = 0;
};
Note *noting = nullptr;

void put(std::string_view text)
{
    if (noting == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    const std::size_t room = sizeof noting->text - noting->size;
    std::memcpy(noting->text + noting->size, text.data(), std::min(room, text.size()));
    noting->size += std::min(room, text.size());
}

// Written by hand, as the seed is read: <charconv>'s 64-bit forms would add
// more to the 32-bit .exe than the survey's own code.
void put_decimal(unsigned long long value)
{
    char digits[20];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    put({digits + start, sizeof digits - start});
}

// A plain decimal number that fits, or false.
bool read_decimal(std::string_view digits, unsigned long long &value)
{
    constexpr unsigned long long MOST = ~0ULL;
    value = 0;
    for (const char digit : digits) {
        const unsigned next = static_cast<unsigned>(digit - '0');
        if (next > 9 || value > (MOST - next) / 10) {
            return false;
        }
        value = value * 10 + next;
    }
    return !digits.empty();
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

// A run longer than LONG_RUN shows as its first and last SHOWN_AT_EACH_END
// items, which is where a fault in one shows.
constexpr std::size_t SHOWN_AT_EACH_END = 8;
constexpr std::size_t LONG_RUN = 3 * SHOWN_AT_EACH_END;

// Items in hex, each after a space; a long run abbreviated.
template <class Item, class PutItem>
void put_run(const Item *items, std::size_t count, PutItem put_item)
{
    for (std::size_t n = 0; n < count; ++n) {
        if (count > LONG_RUN && n == SHOWN_AT_EACH_END) {
            put(" ...");
            n = count - SHOWN_AT_EACH_END;
        }
        put(" ");
        put_item(items[n]);
    }
}

void put_bytes(const unsigned char *bytes, std::size_t count)
{
    put_run(bytes, count, [](unsigned char byte) { put_hex(byte, 2); });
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

// One call's result, and the last error where it was 0.
struct Reply {
    int result = 0;
    std::uint32_t error = 0;
};

Reply call(const Input &input, Utf16Unit *output, std::size_t capacity)
{
    // A call that succeeds leaves the last error as it was.
    SetLastError(0);
    const int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                           reinterpret_cast<const char *>(input.bytes),
                                           input.to_terminator ? -1 : static_cast<int>(input.size),
                                           output, static_cast<int>(capacity));
    return {result, result == 0 ? GetLastError() : 0};
}

// A conversion into capacity units: what it is to write filled with UNWRITTEN
// first, and GUARD units past the capacity.
Reply convert(const Input &input, std::size_t capacity, std::size_t units)
{
    std::fill_n(buffer, std::min(units, capacity), UNWRITTEN);
    std::fill_n(buffer + capacity, GUARD, UNWRITTEN);
    return call(input, buffer, capacity);
}

bool refused(const Reply &reply, std::uint32_t error)
{
    return reply.result == 0 && reply.error == error;
}

// Nothing past the capacity: whatever a refusal leaves within it is the platform's business.
bool guard_untouched(std::size_t capacity)
{
    return std::all_of(buffer + capacity, buffer + capacity + GUARD,
                       [](Utf16Unit unit) { return unit == UNWRITTEN; });
}

// The first unit of the conversion that is not the one required; units when all are.
std::size_t first_wrong_unit(std::size_t units)
{
    return static_cast<std::size_t>(std::mismatch(buffer, buffer + units, required_units).first -
                                    buffer);
}

// Unicode's answer to a measure (capacity 0) or a conversion. Ill-formed bytes
// are refused as such; with less room than one unit a byte, a refusal for lack
// of room is as good, since Windows Vista and later check the room first.
bool as_required(const utf8::Reading &required, const Input &input, std::size_t capacity,
                 const Reply &reply)
{
    if (capacity != 0 && !guard_untouched(capacity)) {
        return false;
    }
    if (!required.well_formed) {
        return refused(reply, ERROR_NO_UNICODE_TRANSLATION) ||
               (capacity != 0 && capacity < input.size &&
                refused(reply, ERROR_INSUFFICIENT_BUFFER));
    }
    if (capacity != 0 && capacity < required.units) {
        return refused(reply, ERROR_INSUFFICIENT_BUFFER);
    }
    return reply.result == static_cast<int>(required.units) &&
           (capacity == 0 || first_wrong_unit(required.units) == required.units);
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

// What a conversion wrote within its capacity, and the first unit of that
// which is not the one required (the count, where all are, or the bytes are
// ill-formed and no unit is required).
struct Written {
    std::size_t count;
    std::size_t first_wrong;
};

Written written_by(const Reply &reply, std::size_t capacity, const utf8::Reading &required)
{
    const std::size_t count = std::min(static_cast<std::size_t>(reply.result), capacity);
    return {count,
            required.well_formed ? first_wrong_unit(std::min(count, required.units)) : count};
}

// What the conversion wrote: the units, or for a long text the first one wrong;
// and anything past the capacity.
void put_written(const Reply &reply, std::size_t capacity, const utf8::Reading &required)
{
    const Written written = written_by(reply, capacity, required);
    if (written.count > LONG_RUN && written.first_wrong < written.count) {
        put(", wrote unit ");
        put_decimal(written.first_wrong);
        put(" as");
        put_unit_values(buffer + written.first_wrong, 1);
    } else if (written.count > 0) {
        put(", wrote");
        put_unit_values(buffer, written.count);
    }
    if (!guard_untouched(capacity)) {
        put(", and past the capacity");
        std::size_t past = GUARD;
        while (buffer[capacity + past - 1] == UNWRITTEN) {
            --past;
        }
        put_unit_values(buffer + capacity, past);
    }
}

void put_required(const utf8::Reading &required, std::size_t capacity, const Reply &reply)
{
    if (!required.well_formed) {
        put("refused as ill-formed, ");
        put_error(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        put_units(required.units);
        const Written written = written_by(reply, capacity, required);
        if (required.units > LONG_RUN &&
            written.first_wrong < std::min(written.count, required.units)) {
            put(", unit ");
            put_decimal(written.first_wrong);
            put(" as");
            put_unit_values(required_units + written.first_wrong, 1);
        } else if (required.units <= LONG_RUN) {
            put_unit_values(required_units, required.units);
        }
        if (capacity != 0 && capacity < required.units) {
            put(", so refused for lack of room, ");
            put_error(ERROR_INSUFFICIENT_BUFFER);
        }
    }
    if (capacity != 0) {
        put(", nothing written past the capacity");
    }
}

// "GROUP: BYTES", the bytes the platform is given, then those the literal has
// past them, which it must not read.
void put_subject(const Case &c, const Input &input)
{
    const std::size_t read = conformance::bytes_read(c);
    put(c.group);
    put(":");
    put_bytes(input.bytes, read);
    if (read > LONG_RUN) {
        put(" (");
        put_decimal(read);
        put(" bytes)");
    }
    if (c.length == -1) {
        put(" (length -1)");
    }
    if (read < conformance::size_of(c)) {
        put(", not read:");
        put_bytes(input.bytes + read, conformance::size_of(c) - read);
    }
    if (c.capacity != 0) {
        put(", into ");
        put_units(static_cast<std::size_t>(c.capacity));
    }
}

// The TAP 13 diagnostic under a named case's "not ok" line, as YAML: what the
// platform answered, and what Unicode requires.
void put_case_diagnostic(const utf8::Reading &required, std::size_t capacity, const Reply &measured,
                         const Reply &converted)
{
    put("  ---\n  measured: ");
    put_reply(measured);
    put("\n  converted: into ");
    put_units(capacity);
    put(", ");
    put_reply(converted);
    put_written(converted, capacity, required);
    put("\n  required: ");
    put_required(required, capacity, converted);
    put("\n  ...\n");
}

// Asks the inputs of a family, each in every way the family asks, and keeps
// the first few that are not as Unicode requires.
class Survey final : public conformance::Asker {
public:
    static constexpr std::size_t SHOWN = 3;

    // Every input is asked the same calls in the same order, whatever the
    // answers: what one call leaves behind meets the next alike on every run.
    void ask(const Input &input, std::size_t number, std::size_t variant) override
    {
        ++asked;
        const utf8::Reading required = conformance::required_of(input, required_units);
        bool first_wrong = true;
        auto judge = [&](std::size_t capacity, bool after_cut_short, const Reply &reply) {
            if (first_wrong && !as_required(required, input, capacity, reply)) {
                first_wrong = false;
                went_wrong(input, number, required, capacity, after_cut_short, reply);
            }
        };
        const conformance::Capacities capacities =
            conformance::capacities(input, required, variant);
        judge(0, false, call(input, nullptr, 0));
        for (const std::size_t capacity : capacities) {
            judge(capacity, false, convert(input, capacity, required.units));
        }
        if (conformance::asked_in_full(input)) {
            const auto *cut_short =
                reinterpret_cast<const unsigned char *>(conformance::CUT_SHORT.data());
            call({cut_short, conformance::CUT_SHORT.size()}, nullptr, 0);
            judge(0, true, call(input, nullptr, 0));
        }
    }

    std::size_t asked = 0;
    std::size_t wrong = 0;
    Note notes[SHOWN];
    const conformance::Family *family = nullptr;
    unsigned long long seed = 0;

private:
    void went_wrong(const Input &input, std::size_t number, const utf8::Reading &required,
                    std::size_t capacity, bool after_cut_short, const Reply &reply)
    {
        if (wrong++ >= SHOWN) {
            return;
        }
        noting = &notes[wrong - 1];
        put("    - input:");
        put_bytes(input.bytes, input.size);
        put(input.to_terminator ? " (length -1, " : " (");
        put_decimal(input.size);
        put(input.size == 1 ? " byte, " : " bytes, ");
        if (family->generate == conformance::random_texts) {
            put("text ");
            put_decimal(number);
            put(" of seed ");
            put_decimal(seed);
        } else {
            put("input ");
            put_decimal(number);
        }
        put(", at address residue ");
        put_decimal(reinterpret_cast<std::uintptr_t>(input.bytes) % 64);
        put(")\n      asked: ");
        if (capacity == 0) {
            put(after_cut_short ? "to measure, right after a call on E3 81" : "to measure");
        } else {
            put("to convert into ");
            put_units(capacity);
        }
        put("\n      answered: ");
        put_reply(reply);
        if (capacity != 0) {
            put_written(reply, capacity, required);
        }
        put("\n      required: ");
        put_required(required, capacity, reply);
        if (!required.well_formed) {
            put(required.ill_formed_at == input.size ? " (cut short by the end)"
                                                     : " (ill-formed from byte ");
            if (required.ill_formed_at < input.size) {
                put_decimal(required.ill_formed_at);
                put(")");
            }
        }
        put("\n");
        noting = nullptr;
    }
};

// A family's name; the byte families' name their row of Table 3-7.
void put_family(const conformance::Family &family, unsigned long long seed)
{
    put(family.name);
    if (family.row != utf8::NO_ROW) {
        const utf8::Row &row = utf8::TABLE_3_7[family.row];
        for (std::size_t n = 0; n < row.length; ++n) {
            put(" ");
            put_hex(row.bytes[n].first, 2);
            if (row.bytes[n].last != row.bytes[n].first) {
                put("..");
                put_hex(row.bytes[n].last, 2);
            }
        }
    }
    if (family.generate == conformance::random_texts) {
        put(", seed ");
        put_decimal(seed);
    }
}

void put_usage(std::FILE *stream)
{
    const std::string_view usage =
        "usage: strict-utf8-conformance [--seed N]\n"
        "Asks the platform's strict UTF-8 conversion about named cases and families of\n"
        "inputs made from the Unicode Standard's definition, and reports each as TAP.\n"
        "  --seed N  ask another sample of random texts (N decimal; default 1)\n";
    std::fwrite(usage.data(), 1, usage.size(), stream);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long long seed = conformance::DEFAULT_SEED;
    const std::string_view option = argc > 1 ? argv[1] : "";
    if (option == "--help" && argc == 2) {
        put_usage(stdout);
        return 0;
    }
    if (argc != 1 && (argc != 3 || option != "--seed" || !read_decimal(argv[2], seed))) {
        put_usage(stderr);
        return 2;
    }
    // Version 13: the output uses nothing that 14 added, TAP 14 harnesses read it
    // as theirs, and harnesses older than 14 (Test::Harness before 3.48, which
    // Debian 12's prove is) fail a stream that says 14.
    put("TAP version 13\n1..");
    put_decimal(std::size(conformance::CASES) + std::size(conformance::FAMILIES));
    const PlatformDescription platform = describe_platform();
    put("\n# platform: ");
    put(platform.name);
    put(", decoding: ");
    put(platform.decoding);
    put("\n# seed: ");
    put_decimal(seed);
    put("\n");

    const conformance::Arena arena(arena_storage);
    bool all_as_required = true;
    std::size_t number = 0;
    for (const Case &c : conformance::CASES) {
        const std::size_t units = conformance::make(c, arena.at(0), required_units);
        const Input input = {arena.at(0), conformance::bytes_read(c), c.length == -1};
        const utf8::Reading required = {c.units.has_value(), units};
        const std::size_t capacity = conformance::capacity_for(c, units);
        const Reply measured = call(input, nullptr, 0);
        const Reply converted = convert(input, capacity, units);
        const bool ok = as_required(required, input, 0, measured) &&
                        as_required(required, input, capacity, converted);
        put(ok ? "ok " : "not ok ");
        put_decimal(++number);
        put(" - ");
        put_subject(c, input);
        put("\n");
        if (!ok) {
            put_case_diagnostic(required, capacity, measured, converted);
        }
        all_as_required = all_as_required && ok;
    }
    for (const conformance::Family &family : conformance::FAMILIES) {
        Survey survey;
        survey.family = &family;
        survey.seed = seed;
        family.generate(family, arena, seed, survey);
        put(survey.wrong == 0 ? "ok " : "not ok ");
        put_decimal(++number);
        put(" - ");
        put_family(family, seed);
        put("\n");
        if (survey.wrong != 0) {
            put("  ---\n  inputs: ");
            put_decimal(survey.asked);
            put(" asked, ");
            put_decimal(survey.wrong);
            put(" not as required\n  first:\n");
            for (std::size_t n = 0; n < std::min(survey.wrong, Survey::SHOWN); ++n) {
                put({survey.notes[n].text, survey.notes[n].size});
            }
            put("  ...\n");
        }
        all_as_required = all_as_required && survey.wrong == 0;
    }
    // As for the probe, the status carries the verdict whether or not the lines were written.
    return all_as_required ? 0 : 1;
}
