// Asks the platform's strict UTF-8 conversion about named cases of every class
// of ill-formed UTF-8 and of the well-formed text around it, and about families
// of inputs made from the definition (src/conformance_families.h), measuring
// and converting each, and reports each case and each family against what
// Unicode requires, as TAP. Exits 0 when every answer is as Unicode requires
// and the whole report was written, 1 when an answer is not, 2 on a command
// line it does not take, and 3 when it could not run whole or its report could
// not be written whole.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// The exit statuses.
constexpr int AS_REQUIRED = 0;
constexpr int NOT_AS_REQUIRED = 1;
constexpr int COMMAND_LINE_REFUSED = 2;
constexpr int NOT_WHOLE = 3;

// Where inputs are made, what Unicode requires of them, and what the platform
// writes: had at run time, so that a memory limit is met with a message rather
// than by the kernel refusing to start the program.
constexpr std::size_t BUFFER_UNITS = conformance::ARENA_SIZE + conformance::ROOMY + GUARD;
constexpr std::size_t MEMORY_NEEDED = conformance::ARENA_SIZE * sizeof(char16_t) +
                                      BUFFER_UNITS * sizeof(Utf16Unit) + conformance::ARENA_STORAGE;
char16_t *required_units = nullptr;
Utf16Unit *buffer = nullptr;
unsigned char *arena_storage = nullptr;

// What a family finds wrong is kept in a note until its line is written.
struct Note {
    char text[1536];
    std::size_t size = 0;
};

// Where the report goes: a stream, whose first failed write it remembers with
// its errno, or a note. The output goes through fwrite alone: in C++ MinGW-w64
// replaces msvcrt's printf with its own, which would add 30 KiB and a dozen
// imports to the .exe.
class Sink {
public:
    explicit Sink(std::FILE *stream) : stream_(stream) {}
    explicit Sink(Note &note) : note_(&note) {}

    void put(std::string_view text)
    {
        if (note_ != nullptr) {
            const std::size_t room = sizeof note_->text - note_->size;
            std::memcpy(note_->text + note_->size, text.data(), std::min(room, text.size()));
            note_->size += std::min(room, text.size());
        } else if (error_ == 0 &&
                   std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
            failed();
        }
    }
    // Writes out what the stream holds; false where anything written to it was lost.
    bool flush()
    {
        if (error_ == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) {
            failed();
        }
        return error_ == 0;
    }
    bool lost() const { return error_ != 0; }
    int error() const { return error_; }

private:
    void failed() { error_ = errno != 0 ? errno : EIO; }

    std::FILE *stream_ = nullptr;
    Note *note_ = nullptr;
    int error_ = 0;
};

// Written by hand, as the seed is read: <charconv>'s 64-bit forms would add
// more to the 32-bit .exe than the survey's own code.
void put_decimal(Sink &out, unsigned long long value)
{
    char digits[20];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.put({digits + start, sizeof digits - start});
}

// A plain decimal number that fits, or false.
bool read_decimal(std::string_view digits, unsigned long long &value)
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

// Upper-case hex in exactly `width` digits.
void put_hex(Sink &out, unsigned value, int width)
{
    char digits[8];
    for (int n = width - 1; n >= 0; --n, value >>= 4U) {
        digits[n] = "0123456789ABCDEF"[value & 0xFU];
    }
    out.put({digits, static_cast<std::size_t>(width)});
}

// A run longer than LONG_RUN shows as its first and last SHOWN_AT_EACH_END
// items, which is where a fault in one shows.
constexpr std::size_t SHOWN_AT_EACH_END = 8;
constexpr std::size_t LONG_RUN = 3 * SHOWN_AT_EACH_END;

// Items in hex, each after a space; a long run abbreviated.
template <class Item, class PutItem>
void put_run(Sink &out, const Item *items, std::size_t count, PutItem put_item)
{
    for (std::size_t n = 0; n < count; ++n) {
        if (count > LONG_RUN && n == SHOWN_AT_EACH_END) {
            out.put(" ...");
            n = count - SHOWN_AT_EACH_END;
        }
        out.put(" ");
        put_item(items[n]);
    }
}

void put_bytes(Sink &out, const unsigned char *bytes, std::size_t count)
{
    put_run(out, bytes, count, [&out](unsigned char byte) { put_hex(out, byte, 2); });
}

// A unit not written shows as ----.
template <class Unit> void put_unit_values(Sink &out, const Unit *units, std::size_t count)
{
    put_run(out, units, count, [&out](Unit unit) {
        if (unit == UNWRITTEN) {
            out.put("----");
        } else {
            put_hex(out, unit, 4);
        }
    });
}

void put_units(Sink &out, std::size_t count)
{
    put_decimal(out, count);
    out.put(count == 1 ? " unit" : " units");
}

void put_error(Sink &out, std::uint32_t error)
{
    out.put("error ");
    put_decimal(out, error);
    if (*error_name(error) != '\0') {
        out.put(" ");
        out.put(error_name(error));
    }
}

// One call's result, and the last error where it was 0.
struct Reply {
    int result = 0;
    std::uint32_t error = 0;
};

// What the platform made of the calls as a whole: whether it answered any (a
// count, or a refusal of the text or for lack of room), the first reason it
// gave for not answering, and how many calls it had no memory for.
struct Tally {
    bool answered_any = false;
    std::uint32_t first_unanswered = 0;
    std::size_t without_memory = 0;
};
Tally tally;

Reply call(const Input &input, Utf16Unit *output, std::size_t capacity)
{
    // A call that succeeds leaves the last error as it was.
    SetLastError(0);
    const int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                           reinterpret_cast<const char *>(input.bytes),
                                           input.to_terminator ? -1 : static_cast<int>(input.size),
                                           output, static_cast<int>(capacity));
    const Reply reply = {result, result == 0 ? GetLastError() : 0};
    if (result != 0 || reply.error == ERROR_NO_UNICODE_TRANSLATION ||
        reply.error == ERROR_INSUFFICIENT_BUFFER) {
        tally.answered_any = true;
    } else if (tally.first_unanswered == 0) {
        tally.first_unanswered = reply.error;
    }
    tally.without_memory += reply.error == ERROR_NOT_ENOUGH_MEMORY ? 1 : 0;
    return reply;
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
void put_reply(Sink &out, const Reply &reply)
{
    if (reply.result != 0) {
        put_units(out, static_cast<std::size_t>(reply.result));
        return;
    }
    if (reply.error == ERROR_NO_UNICODE_TRANSLATION) {
        out.put("refused as ill-formed, ");
    } else if (reply.error == ERROR_INSUFFICIENT_BUFFER) {
        out.put("refused for lack of room, ");
    } else {
        out.put("not answered, ");
    }
    put_error(out, reply.error);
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
void put_written(Sink &out, const Reply &reply, std::size_t capacity, const utf8::Reading &required)
{
    const Written written = written_by(reply, capacity, required);
    if (written.count > LONG_RUN && written.first_wrong < written.count) {
        out.put(", wrote unit ");
        put_decimal(out, written.first_wrong);
        out.put(" as");
        put_unit_values(out, buffer + written.first_wrong, 1);
    } else if (written.count > 0) {
        out.put(", wrote");
        put_unit_values(out, buffer, written.count);
    }
    if (!guard_untouched(capacity)) {
        out.put(", and past the capacity");
        std::size_t past = GUARD;
        while (buffer[capacity + past - 1] == UNWRITTEN) {
            --past;
        }
        put_unit_values(out, buffer + capacity, past);
    }
}

void put_required(Sink &out, const utf8::Reading &required, std::size_t capacity,
                  const Reply &reply)
{
    if (!required.well_formed) {
        out.put("refused as ill-formed, ");
        put_error(out, ERROR_NO_UNICODE_TRANSLATION);
    } else {
        put_units(out, required.units);
        const Written written = written_by(reply, capacity, required);
        if (required.units > LONG_RUN &&
            written.first_wrong < std::min(written.count, required.units)) {
            out.put(", unit ");
            put_decimal(out, written.first_wrong);
            out.put(" as");
            put_unit_values(out, required_units + written.first_wrong, 1);
        } else if (required.units <= LONG_RUN) {
            put_unit_values(out, required_units, required.units);
        }
        if (capacity != 0 && capacity < required.units) {
            out.put(", so refused for lack of room, ");
            put_error(out, ERROR_INSUFFICIENT_BUFFER);
        }
    }
    if (capacity != 0) {
        out.put(", nothing written past the capacity");
    }
}

// "GROUP: BYTES", the bytes the platform is given, then those the literal has
// past them, which it must not read.
void put_subject(Sink &out, const Case &c, const Input &input)
{
    const std::size_t read = conformance::bytes_read(c);
    out.put(c.group);
    out.put(":");
    put_bytes(out, input.bytes, read);
    if (read > LONG_RUN) {
        out.put(" (");
        put_decimal(out, read);
        out.put(" bytes)");
    }
    if (c.length == -1) {
        out.put(" (length -1)");
    }
    if (read < conformance::size_of(c)) {
        out.put(", not read:");
        put_bytes(out, input.bytes + read, conformance::size_of(c) - read);
    }
    if (c.capacity != 0) {
        out.put(", into ");
        put_units(out, static_cast<std::size_t>(c.capacity));
    }
}

// The TAP 13 diagnostic under a named case's "not ok" line, as YAML: what the
// platform answered, and what Unicode requires.
void put_case_diagnostic(Sink &out, const utf8::Reading &required, std::size_t capacity,
                         const Reply &measured, const Reply &converted)
{
    out.put("  ---\n  measured: ");
    put_reply(out, measured);
    out.put("\n  capacity: ");
    put_units(out, capacity);
    out.put("\n  converted: ");
    put_reply(out, converted);
    put_written(out, converted, capacity, required);
    out.put("\n  required: ");
    put_required(out, required, capacity, converted);
    out.put("\n  ...\n");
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
    Note notes[SHOWN] = {};
    const conformance::Family *family = nullptr;
    unsigned long long seed = 0;

private:
    void went_wrong(const Input &input, std::size_t number, const utf8::Reading &required,
                    std::size_t capacity, bool after_cut_short, const Reply &reply)
    {
        if (wrong++ >= SHOWN) {
            return;
        }
        Sink out(notes[wrong - 1]);
        out.put("    - input:");
        put_bytes(out, input.bytes, input.size);
        out.put(input.to_terminator ? " (length -1, " : " (");
        put_decimal(out, input.size);
        out.put(input.size == 1 ? " byte, " : " bytes, ");
        if (family->generate == conformance::random_texts) {
            out.put("text ");
            put_decimal(out, number);
            out.put(" of seed ");
            put_decimal(out, seed);
        } else {
            out.put("input ");
            put_decimal(out, number);
        }
        out.put(", at address residue ");
        put_decimal(out, reinterpret_cast<std::uintptr_t>(input.bytes) % 64);
        out.put(")\n      asked: ");
        if (capacity == 0) {
            out.put(after_cut_short ? "to measure, right after a call on E3 81" : "to measure");
        } else {
            out.put("to convert into ");
            put_units(out, capacity);
        }
        out.put("\n      answered: ");
        put_reply(out, reply);
        if (capacity != 0) {
            put_written(out, reply, capacity, required);
        }
        out.put("\n      required: ");
        put_required(out, required, capacity, reply);
        if (!required.well_formed) {
            out.put(required.ill_formed_at == input.size ? " (cut short by the end)"
                                                         : " (ill-formed from byte ");
            if (required.ill_formed_at < input.size) {
                put_decimal(out, required.ill_formed_at);
                out.put(")");
            }
        }
        out.put("\n");
    }
};

// A family's name; the byte families' name their row of Table 3-7.
void put_family(Sink &out, const conformance::Family &family, unsigned long long seed)
{
    out.put(family.name);
    if (family.row != utf8::NO_ROW) {
        const utf8::Row &row = utf8::TABLE_3_7[family.row];
        for (std::size_t n = 0; n < row.length; ++n) {
            out.put(" ");
            put_hex(out, row.bytes[n].first, 2);
            if (row.bytes[n].last != row.bytes[n].first) {
                out.put("..");
                put_hex(out, row.bytes[n].last, 2);
            }
        }
    }
    if (family.generate == conformance::random_texts) {
        out.put(", seed ");
        put_decimal(out, seed);
    }
}

constexpr std::string_view PROGRAM = "strict-utf8-conformance";

constexpr std::string_view USAGE = "usage: strict-utf8-conformance [--seed N]\n"
                                   "       strict-utf8-conformance --help | --version\n";

void put_help(Sink &out)
{
    out.put(USAGE);
    out.put("Asks the platform's strict UTF-8 conversion about named cases and families of\n"
            "inputs made from the Unicode Standard's definition, and reports each as TAP.\n"
            "  --seed N   ask another sample of random texts (N decimal, at most\n"
            "             18446744073709551615; default 1)\n"
            "  --help     show this and exit\n"
            "  --version  show the survey's name and version and exit\n"
            "Exit status:\n"
            "  0  every answer as Unicode requires, and the whole report written\n"
            "  1  an answer not as Unicode requires\n"
            "  2  a command line it does not take\n"
            "  3  the survey could not run whole, or its report could not be written whole\n"
            "The manual page strict-utf8-conformance(1) says more.\n");
}

void put_part(Sink &out, std::string_view text)
{
    out.put(text);
}

void put_part(Sink &out, unsigned long long number)
{
    put_decimal(out, number);
}

// A line on standard error, "strict-utf8-conformance: ...".
template <class... Parts> void complain(Sink &errors, const Parts &...parts)
{
    errors.put(PROGRAM);
    errors.put(": ");
    (put_part(errors, parts), ...);
    errors.put("\n");
}

// An argument as typed. The survey takes ASCII alone: on Windows the wide
// command line is read, since the ANSI one maps letters past ASCII to look-alikes
// (a full-width hyphen to '-', a full-width digit to a digit).
struct Argument {
    char text[64] = {};
    std::size_t size = 0;
    bool ascii = true;
    bool too_long = false;
    std::string_view view() const { return {text, size}; }
};

Argument argument_of(const ArgumentUnit *given)
{
    Argument argument;
    for (; *given != 0; ++given) {
        const auto unit = static_cast<std::make_unsigned_t<ArgumentUnit>>(*given);
        if (unit > 0x7F) {
            argument.ascii = false;
        } else if (argument.size == sizeof argument.text) {
            argument.too_long = true;
        } else {
            argument.text[argument.size++] = static_cast<char>(unit);
        }
    }
    return argument;
}

constexpr std::string_view NOT_ASCII = "an argument is not ASCII: the survey takes only the "
                                       "ASCII options --seed, --help and --version, and a "
                                       "decimal seed";
constexpr std::string_view TOO_LONG = "an argument is longer than any option or seed";

// Not string_view's starts_with or substr, whose check of the position would
// bring in the C++ library's exceptions.
bool begins_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

enum class Asked { survey, help, version, refused };

// What the command line asks for, and the seed; where it is refused, a line
// on standard error says why, and the usage follows.
Asked read_command_line(int argc, const ArgumentUnit *const *argv, unsigned long long &seed,
                        Sink &errors)
{
    bool seed_given = false;
    for (int n = 1; n < argc; ++n) {
        const Argument argument = argument_of(argv[n]);
        const std::string_view text = argument.view();
        if (!argument.ascii) {
            complain(errors, NOT_ASCII);
        } else if (argument.too_long) {
            complain(errors, TOO_LONG);
        } else if ((text == "--help" || text == "--version") && argc == 2) {
            return text == "--help" ? Asked::help : Asked::version;
        } else if (text == "--help" || text == "--version") {
            complain(errors, text, " takes no other argument");
        } else if (begins_with(text, "--seed=")) {
            const std::string_view given(text.data() + 7, text.size() - 7);
            complain(errors, text, ": the seed is an argument of its own, as in --seed ", given);
        } else if (text != "--seed") {
            complain(errors, text,
                     begins_with(text, "-") ? ": no such option (--help lists them)"
                                            : ": the survey takes no operand");
        } else if (seed_given) {
            complain(errors, "--seed is given twice");
        } else if (++n == argc) {
            complain(errors, "--seed: the seed is missing");
        } else {
            const Argument number = argument_of(argv[n]);
            const std::string_view digits = number.view();
            seed_given = true;
            if (!number.ascii) {
                complain(errors, NOT_ASCII);
            } else if (number.too_long) {
                complain(errors, TOO_LONG);
            } else if (digits.empty() ||
                       digits.find_first_not_of("0123456789") != std::string_view::npos) {
                complain(errors, "--seed ", digits,
                         ": the seed is a decimal number, written in the digits 0 to 9");
            } else if (!read_decimal(digits, seed)) {
                complain(errors, "--seed ", digits, ": the seed is at most 18446744073709551615");
            } else {
                continue;
            }
        }
        errors.put(USAGE);
        return Asked::refused;
    }
    return Asked::survey;
}

} // namespace

int PROGRAM_MAIN(int argc, ArgumentUnit **argv)
{
    Sink report(stdout);
    Sink errors(stderr);
    unsigned long long seed = conformance::DEFAULT_SEED;
    switch (read_command_line(argc, argv, seed, errors)) {
    case Asked::refused:
        return COMMAND_LINE_REFUSED;
    case Asked::help:
        put_help(report);
        return report.flush() ? AS_REQUIRED : NOT_WHOLE;
    case Asked::version:
        report.put(PROGRAM);
        report.put(" " STRICT_UTF8_PROBE_VERSION "\n");
        return report.flush() ? AS_REQUIRED : NOT_WHOLE;
    case Asked::survey:
        break;
    }
    void *const memory = std::malloc(MEMORY_NEEDED);
    if (memory == nullptr) {
        complain(errors, "the survey needs ", MEMORY_NEEDED / conformance::MIB + 1,
                 " MiB of memory, which could not be had");
        return NOT_WHOLE;
    }
    required_units = static_cast<char16_t *>(memory);
    buffer =
        static_cast<Utf16Unit *>(static_cast<void *>(required_units + conformance::ARENA_SIZE));
    arena_storage = static_cast<unsigned char *>(static_cast<void *>(buffer + BUFFER_UNITS));

    // Version 13: the output uses nothing that 14 added, TAP 14 harnesses read it
    // as theirs, and harnesses older than 14 (Test::Harness before 3.48, which
    // Debian 12's prove is) fail a stream that says 14.
    const std::size_t lines = std::size(conformance::CASES) + std::size(conformance::FAMILIES);
    report.put("TAP version 13\n1..");
    put_decimal(report, lines);
    report.put("\n# strict-utf8-conformance " STRICT_UTF8_PROBE_VERSION "\n# platform: ");
    const PlatformDescription platform = describe_platform();
    report.put(platform.name);
    report.put(", decoding: ");
    report.put(platform.decoding);
    report.put("\n# seed: ");
    put_decimal(report, seed);
    report.put("\n");

    const conformance::Arena arena(arena_storage);
    std::size_t number = 0;
    std::size_t not_ok = 0;
    for (const Case &c : conformance::CASES) {
        const std::size_t units = conformance::make(c, arena.at(0), required_units);
        const Input input = {arena.at(0), conformance::bytes_read(c), c.length == -1};
        const utf8::Reading required = {c.units.has_value(), units};
        const std::size_t capacity = conformance::capacity_for(c, units);
        const Reply measured = call(input, nullptr, 0);
        const Reply converted = convert(input, capacity, units);
        const bool ok = as_required(required, input, 0, measured) &&
                        as_required(required, input, capacity, converted);
        report.put(ok ? "ok " : "not ok ");
        put_decimal(report, ++number);
        report.put(" - ");
        put_subject(report, c, input);
        report.put("\n");
        if (!ok) {
            put_case_diagnostic(report, required, capacity, measured, converted);
        }
        not_ok += ok ? 0 : 1;
    }
    for (const conformance::Family &family : conformance::FAMILIES) {
        if (report.lost()) {
            break; // nobody reads the rest
        }
        Survey survey;
        survey.family = &family;
        survey.seed = seed;
        family.generate(family, arena, seed, survey);
        report.put(survey.wrong == 0 ? "ok " : "not ok ");
        put_decimal(report, ++number);
        report.put(" - ");
        put_family(report, family, seed);
        report.put("\n");
        if (survey.wrong != 0) {
            report.put("  ---\n  inputs: ");
            put_decimal(report, survey.asked);
            report.put(" asked, ");
            put_decimal(report, survey.wrong);
            report.put(" not as required\n  first:\n");
            for (std::size_t n = 0; n < std::min(survey.wrong, Survey::SHOWN); ++n) {
                report.put({survey.notes[n].text, survey.notes[n].size});
            }
            report.put("  ...\n");
        }
        not_ok += survey.wrong == 0 ? 0 : 1;
    }
    // What a person reading a CI log wants first.
    report.put("# ");
    if (not_ok == 0) {
        report.put("every line ok");
    } else {
        put_decimal(report, not_ok);
        report.put(" of ");
        put_decimal(report, lines);
        report.put(" lines not ok");
    }
    if (!tally.answered_any) {
        report.put("; no call was answered: the platform could not be asked, ");
        put_error(report, tally.first_unanswered);
    }
    report.put("\n");
    std::free(memory);

    // The verdict holds only for a whole report of a whole survey.
    if (!report.flush()) {
        complain(errors, "the report could not be written whole: ", std::strerror(report.error()));
        return NOT_WHOLE;
    }
    if (tally.without_memory != 0) {
        complain(errors, "the platform had no memory for ", tally.without_memory,
                 tally.without_memory == 1 ? " call" : " calls",
                 " (error 8 ERROR_NOT_ENOUGH_MEMORY): the survey could not run whole");
        return NOT_WHOLE;
    }
    return not_ok == 0 ? AS_REQUIRED : NOT_AS_REQUIRED;
}
