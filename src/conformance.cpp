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
// The buffer: GUARD units before an aligned output, the largest room and GUARD after.
constexpr std::size_t ALIGNMENT_UNITS = 32 / sizeof(Utf16Unit);
constexpr std::size_t MOST_ROOM = conformance::UNITS_ROOM + conformance::ROOMY;
constexpr std::size_t BUFFER_UNITS =
    ALIGNMENT_UNITS + GUARD + conformance::MOST_OUTPUT_OFFSET + MOST_ROOM + GUARD;
constexpr std::size_t MEMORY_NEEDED = conformance::UNITS_ROOM * sizeof(char16_t) +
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
// its errno, or a note. What is put is kept until it fills the sink's buffer
// or is flushed, then written whole (src/platform.h: a full non-blocking
// descriptor is waited on). The output goes through fwrite alone on Windows: in
// C++ MinGW-w64 replaces msvcrt's printf with its own, which would add 30 KiB
// and a dozen imports to the .exe.
class Sink {
public:
    explicit Sink(std::FILE *stream) : stream_(stream) {}
    explicit Sink(Note &note) : note_(&note) {}
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink()
    {
        if (note_ == nullptr) {
            flush();
        }
    }

    void put(std::string_view text)
    {
        if (note_ != nullptr) {
            const std::size_t room = sizeof note_->text - note_->size;
            std::memcpy(note_->text + note_->size, text.data(), std::min(room, text.size()));
            note_->size += std::min(room, text.size());
            return;
        }
        if (pending_ + text.size() > sizeof buffer_) {
            flush();
        }
        if (error_ == 0 && text.size() > sizeof buffer_) {
            error_ = write_whole(stream_, text.data(), text.size());
        } else if (error_ == 0) {
            std::memcpy(buffer_ + pending_, text.data(), text.size());
            pending_ += text.size();
        }
    }
    // Writes out what the sink holds; false where anything put in it was lost.
    bool flush()
    {
        if (error_ == 0 && pending_ != 0) {
            error_ = write_whole(stream_, buffer_, pending_);
        }
        pending_ = 0;
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    std::FILE *stream_ = nullptr;
    Note *note_ = nullptr;
    int error_ = 0;
    char buffer_[4096];
    std::size_t pending_ = 0;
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
    // Calls not made, since the thread they need could not be had; once one
    // could not, no other is tried, so that the count is the same every run.
    std::size_t without_threads = 0;
    bool threads_refused = false;
};
Tally tally;

// Where the judged conversion writes: `output`, some units past an address
// aligned to 32 bytes in the buffer, with GUARD units before it and GUARD
// past the room it is given, all filled with UNWRITTEN first.
Utf16Unit *aligned_output = nullptr;
Utf16Unit *output = nullptr;
std::size_t output_room = 0; // the capacity, or for a huge one what may be written

// Runs work(argument) on a thread of its own, where one can be had.
bool have_thread_run(void (*work)(void *), void *argument)
{
    tally.threads_refused = tally.threads_refused || !run_on_new_thread(work, argument);
    return !tally.threads_refused;
}

// One step's call of the platform's function, and its last error where it
// answered 0: read at once, or after another thread's call where the step
// that follows is one.
Reply call(const conformance::Step &step, Utf16Unit *into, bool other_thread_next)
{
    // A call that succeeds leaves the last error as it was.
    SetLastError(0);
    const int result =
        MultiByteToWideChar(CP_UTF8, step.flags, reinterpret_cast<const char *>(step.bytes),
                            step.length, into, static_cast<int>(step.capacity));
    if (other_thread_next && !have_thread_run(
                                 [](void *) {
                                     MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                         conformance::OTHER_THREAD.data(), 0,
                                                         nullptr, 0);
                                 },
                                 nullptr)) {
        ++tally.without_threads;
    }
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

bool refused(const Reply &reply, std::uint32_t error)
{
    return reply.result == 0 && reply.error == error;
}

bool unwritten(const Utf16Unit *from, const Utf16Unit *to)
{
    return std::all_of(from, to, [](Utf16Unit unit) { return unit == UNWRITTEN; });
}

// Nothing before the output, nor past the units a conversion answers (or,
// where it refuses, past its capacity: what a refusal leaves within it is the
// platform's business).
bool guards_untouched(const Reply &reply)
{
    const std::size_t written = reply.result > 0
                                    ? std::min(static_cast<std::size_t>(reply.result), output_room)
                                    : output_room;
    return unwritten(output - GUARD, output) &&
           unwritten(output + written, output + output_room + GUARD);
}

// The first unit of the conversion that is not the one required; units when all are.
std::size_t first_wrong_unit(std::size_t units)
{
    return static_cast<std::size_t>(std::mismatch(output, output + units, required_units).first -
                                    output);
}

// Unicode's answer to a measure (capacity 0) or a conversion. Ill-formed bytes
// are refused as such; with less room than one unit a byte, a refusal for lack
// of room is as good, since Windows Vista and later check the room first.
bool as_required(const utf8::Reading &required, const Input &input, std::size_t capacity,
                 const Reply &reply)
{
    if (capacity != 0 && !guards_untouched(reply)) {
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

// A judged answer, and what it was asked.
struct Answer {
    const conformance::Call *call;
    std::size_t capacity;
    Reply reply;
};

// Where a call of Before::other_bytes_measured keeps the input's bytes while
// letters take their place.
unsigned char bytes_aside[conformance::MOST_MEASURED_AS_LETTERS];
// Where the conversions before a judged call write, with room past them for
// what a faulty platform writes past their capacity.
Utf16Unit units_aside[conformance::LENIENT_ROOM + conformance::ROOMY + GUARD];

// Makes a call's steps, judging each judged one: judge(answer, as required).
template <class Judge> struct CallMade {
    const conformance::Call &call;
    const utf8::Reading &required;
    Judge &judge;

    void operator()()
    {
        const bool interleaved = call.thread == conformance::Thread::interleaved;
        conformance::for_each_step(call, required, [this, interleaved](const conformance::Step &s) {
            if (s.other_thread) {
                return; // made by call() itself, before it reads the last error
            }
            if (s.room == conformance::NOT_JUDGED) {
                make_unjudged(s);
                return;
            }
            const Reply reply =
                s.capacity == 0 ? ::call(s, nullptr, interleaved) : convert(s, interleaved);
            judge(Answer{&call, s.capacity, reply},
                  as_required(required, call.input, s.capacity, reply));
        });
    }

    void make_unjudged(const conformance::Step &step)
    {
        if (!step.as_letters) {
            ::call(step, step.capacity == 0 ? nullptr : units_aside, false);
            return;
        }
        // The same address and length, other bytes; the input's put back after.
        auto *bytes = const_cast<unsigned char *>(step.bytes);
        std::memcpy(bytes_aside, bytes, step.size);
        std::memset(bytes, 'A', step.length < 0 ? step.size - 1 : step.size);
        ::call(step, nullptr, false);
        std::memcpy(bytes, bytes_aside, step.size);
    }

    Reply convert(const conformance::Step &step, bool interleaved)
    {
        // A huge capacity is more than the buffer: it holds what may be written.
        output = aligned_output + call.output_offset;
        output_room = step.capacity >= conformance::HUGE_CAPACITY
                          ? std::max(required.units, call.input.size)
                          : step.capacity;
        // The families give no call more room than the buffer has.
        output_room = std::min(output_room, MOST_ROOM);
        std::fill(output - GUARD, output + output_room + GUARD, UNWRITTEN);
        return ::call(step, output, interleaved);
    }
};

template <class Judge>
void make_call(const conformance::Call &call, const utf8::Reading &required, Judge &judge)
{
    CallMade<Judge> made{call, required, judge};
    if (call.thread == conformance::Thread::fresh) {
        if (!have_thread_run([](void *given) { (*static_cast<CallMade<Judge> *>(given))(); },
                             &made)) {
            conformance::for_each_step(call, required,
                                       [](const conformance::Step &) { ++tally.without_threads; });
        }
    } else {
        made();
    }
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
    const std::size_t count =
        std::min({static_cast<std::size_t>(reply.result), capacity, output_room});
    return {count,
            required.well_formed ? first_wrong_unit(std::min(count, required.units)) : count};
}

// Units written where nothing may be: up to the last one written.
void put_stray(Sink &out, std::string_view where, const Utf16Unit *from, std::size_t count)
{
    while (count > 0 && from[count - 1] == UNWRITTEN) {
        --count;
    }
    if (count > 0) {
        out.put(where);
        put_unit_values(out, from, count);
    }
}

// What the conversion wrote: the units, or for a long text the first one wrong;
// and anything before the output or past what it may write.
void put_written(Sink &out, const Reply &reply, std::size_t capacity, const utf8::Reading &required)
{
    const Written written = written_by(reply, capacity, required);
    if (written.count > LONG_RUN && written.first_wrong < written.count) {
        out.put(", wrote unit ");
        put_decimal(out, written.first_wrong);
        out.put(" as");
        put_unit_values(out, output + written.first_wrong, 1);
    } else if (written.count > 0) {
        out.put(", wrote");
        put_unit_values(out, output, written.count);
    }
    std::size_t before = GUARD;
    while (before > 0 && output[-static_cast<std::ptrdiff_t>(before)] == UNWRITTEN) {
        --before;
    }
    put_stray(out, ", and before the output", output - before, before);
    const std::size_t answered = reply.result > 0 ? written.count : output_room;
    put_stray(out,
              answered < output_room ? ", and past the units answered" : ", and past the capacity",
              output + answered, output_room + GUARD - answered);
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
// In a line's diagnostic: its calls that were not made, where any were.
void put_not_made(Sink &report, std::size_t not_made)
{
    if (not_made != 0) {
        report.put("  calls not made: ");
        put_decimal(report, not_made);
        report.put(", for no thread could be had\n");
    }
}

void put_case_diagnostic(Sink &out, const utf8::Reading &required, std::size_t capacity,
                         const Reply &measured, const Reply &converted, std::size_t not_made)
{
    out.put("  ---\n");
    put_not_made(out, not_made);
    out.put("  measured: ");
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

// How a judged call was asked: its room, where its output lay, what came just
// before it and on which thread.
void put_asked(Sink &out, const conformance::Call &call, std::size_t capacity)
{
    if (capacity == 0) {
        out.put("to measure");
    } else {
        out.put("to convert into ");
        put_units(out, capacity);
        if (call.output_offset != 0) {
            out.put(" at unit ");
            put_decimal(out, call.output_offset);
            out.put(" past an aligned address");
        }
    }
    switch (call.before) {
    case conformance::Before::nothing:
        break;
    case conformance::Before::other_bytes_measured:
        out.put(", right after a measure of as many letters at its address");
        break;
    case conformance::Before::cut_short_converted:
        out.put(", right after a conversion of C2");
        break;
    case conformance::Before::lenient_flags:
        out.put(", right after a measure of its bytes with flags 0");
        break;
    case conformance::Before::cut_short_measured:
        out.put(", right after a call on E3 81");
        break;
    }
    if (call.thread == conformance::Thread::fresh) {
        out.put(", on a fresh thread");
    } else if (call.thread == conformance::Thread::interleaved) {
        out.put(", another thread calling before its last error was read");
    }
}

// The line that ends the survey where the platform reads past the input asked,
// and where memory that cannot be is touched while any other is asked.
Note bail_out;
constexpr std::string_view ANY_VIOLATION =
    "Bail out! A read or write of memory that cannot be, by the platform or the survey\n";

// Asks the inputs of a family, each in every way the family asks, and keeps
// the first few that are not as Unicode requires.
class Survey final : public conformance::Asker {
public:
    static constexpr std::size_t SHOWN = 3;

    // Every input is asked the same calls in the same order, whatever the
    // answers: what one call leaves behind meets the next alike on every run.
    using conformance::Asker::ask;
    void ask(std::span<const conformance::Call> calls, std::size_t number) override
    {
        ++asked;
        if (calls[0].ends_before_unreadable || calls[0].starts_after_unreadable) {
            say_what_a_read_past_it_ends(calls[0].input, number);
        }
        // The units are made where they fit; a larger input is only measured.
        const Input &input = calls[0].input;
        const utf8::Reading required = calls[0].known != nullptr ? *calls[0].known
                                       : input.size <= conformance::UNITS_ROOM
                                           ? conformance::required_of(input, required_units)
                                           : conformance::required_of(input);
        bool first_wrong = true;
        auto judge = [&](const Answer &answer, bool ok) {
            if (first_wrong && !ok) {
                first_wrong = false;
                went_wrong(answer, number, required);
            }
        };
        for (const conformance::Call &call : calls) {
            make_call(call, required, judge);
        }
        violation_line = ANY_VIOLATION.data();
        violation_line_size = ANY_VIOLATION.size();
    }

    std::size_t asked = 0;
    std::size_t wrong = 0;
    Note notes[SHOWN] = {};
    const conformance::Family *family = nullptr;
    unsigned long long seed = 0;

private:
    // What ends the survey where the platform reads into the unreadable page
    // beside this input (or writes where it may not).
    void say_what_a_read_past_it_ends(const Input &input, std::size_t number)
    {
        bail_out.size = 0;
        Sink out(bail_out);
        out.put("Bail out! The platform read past an input, into a page that cannot be read: ");
        put_family(out, *family, seed);
        out.put(", input ");
        put_decimal(out, number);
        out.put(":");
        put_bytes(out, input.bytes, input.size);
        out.put("\n");
        violation_line = bail_out.text;
        violation_line_size = bail_out.size;
    }

    void went_wrong(const Answer &answer, std::size_t number, const utf8::Reading &required)
    {
        if (wrong++ >= SHOWN) {
            return;
        }
        const Input &input = answer.call->input;
        const std::size_t capacity = answer.capacity;
        Sink out(notes[wrong - 1]);
        out.put("    - input:");
        put_bytes(out, input.bytes, input.size);
        if (input.to_terminator) {
            out.put(" (length -");
            put_decimal(out, 0ULL - static_cast<unsigned long long>(
                                        static_cast<long long>(input.negative_length)));
            out.put(", ");
        } else {
            out.put(" (");
        }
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
        put_asked(out, *answer.call, capacity);
        out.put("\n      answered: ");
        put_reply(out, answer.reply);
        if (capacity != 0) {
            put_written(out, answer.reply, capacity, required);
        }
        out.put("\n      required: ");
        put_required(out, required, capacity, answer.reply);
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
            "  1  an answer not as Unicode requires, or a read past an input (Bail out!)\n"
            "  2  a command line it does not take\n"
            "  3  the survey could not run whole (no call answered at all, calls not made\n"
            "     for want of a thread, memory that could not be had), or its report could\n"
            "     not be written whole; a line on standard error says which\n");
    out.put(READ_MORE);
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
    errors.flush();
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

Argument argument_of(const ArgumentUnit *given)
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

constexpr std::string_view NOT_ASCII = ": not ASCII: the survey takes only the ASCII options "
                                       "--seed, --help and --version, and a decimal seed";
constexpr std::string_view TOO_LONG = ": longer than any option or seed";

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
        const std::string_view shown = argument.as_shown();
        if (!argument.ascii) {
            complain(errors, shown, NOT_ASCII);
        } else if (argument.too_long) {
            complain(errors, shown, TOO_LONG);
        } else if ((text == "--help" || text == "--version") && argc == 2) {
            return text == "--help" ? Asked::help : Asked::version;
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
        return Asked::refused;
    }
    return Asked::survey;
}

// Where inputs, what Unicode requires of them and what the platform writes
// lie, in one allocation; null where it cannot be had.
void *have_memory()
{
    void *const memory = std::malloc(MEMORY_NEEDED);
    if (memory == nullptr) {
        return nullptr;
    }
    required_units = static_cast<char16_t *>(memory);
    buffer =
        static_cast<Utf16Unit *>(static_cast<void *>(required_units + conformance::UNITS_ROOM));
    arena_storage = static_cast<unsigned char *>(static_cast<void *>(buffer + BUFFER_UNITS));
    const auto alignment_past = reinterpret_cast<std::uintptr_t>(buffer + GUARD) % 32;
    aligned_output = buffer + GUARD + (32 - alignment_past) % 32 / sizeof(Utf16Unit);
    // Each run lays out the same bytes, whatever the memory held.
    std::memset(arena_storage, 0, conformance::ARENA_STORAGE);
    return memory;
}

// The TAP version, the plan and what was asked: the survey, the platform, the
// seed. Version 13: the output uses nothing that 14 added, TAP 14 harnesses
// read it as theirs, and harnesses older than 14 (Test::Harness before 3.48,
// which Debian 12's prove is) fail a stream that says 14.
void put_plan(Sink &report, std::size_t lines, unsigned long long seed)
{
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
}

// A named case's line, and its diagnostic where it is not ok; whether it is.
bool ask_case(Sink &report, const Case &c, const conformance::Arena &arena, std::size_t number)
{
    const std::size_t units = conformance::make(c, arena.at(0), required_units);
    const conformance::Call call = conformance::call_for(c, arena.at(0), units);
    const utf8::Reading required = {c.units.has_value(), units};
    Answer answers[2] = {};
    bool ok = true;
    auto judge = [&answers, &ok](const Answer &answer, bool as_required) {
        answers[answer.capacity == 0 ? 0 : 1] = answer;
        ok = ok && as_required;
    };
    const std::size_t made_before = tally.without_threads;
    make_call(call, required, judge);
    // A line whose calls were not all made is no pass, whatever those made answered.
    const std::size_t not_made = tally.without_threads - made_before;
    ok = ok && not_made == 0;
    report.put(ok ? "ok " : "not ok ");
    put_decimal(report, number);
    report.put(" - ");
    put_subject(report, c, call.input);
    report.put("\n");
    if (!ok) {
        put_case_diagnostic(report, required, call.given, answers[0].reply, answers[1].reply,
                            not_made);
    }
    return ok;
}

// A family's line, and its diagnostic where it is not ok; whether it is.
bool ask_family(Sink &report, const conformance::Family &family, const conformance::Arena &arena,
                unsigned long long seed, std::size_t number)
{
    Survey survey;
    survey.family = &family;
    survey.seed = seed;
    const std::size_t made_before = tally.without_threads;
    family.generate(family, arena, seed, survey);
    const std::size_t not_made = tally.without_threads - made_before;
    const bool ok = survey.wrong == 0 && not_made == 0;
    report.put(ok ? "ok " : "not ok ");
    put_decimal(report, number);
    report.put(" - ");
    put_family(report, family, seed);
    report.put("\n");
    if (!ok) {
        report.put("  ---\n  inputs: ");
        put_decimal(report, survey.asked);
        report.put(" asked, ");
        put_decimal(report, survey.wrong);
        report.put(" not as required\n");
        put_not_made(report, not_made);
        if (survey.wrong != 0) {
            report.put("  first:\n");
        }
        for (std::size_t n = 0; n < std::min(survey.wrong, Survey::SHOWN); ++n) {
            report.put({survey.notes[n].text, survey.notes[n].size});
        }
        report.put("  ...\n");
    }
    return ok;
}

// What a person reading a CI log wants first: how many lines are not ok, and
// whether the platform answered at all.
void put_summary(Sink &report, std::size_t not_ok, std::size_t lines)
{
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
    if (tally.without_threads != 0) {
        report.put("; ");
        put_decimal(report, tally.without_threads);
        report.put(tally.without_threads == 1 ? " call" : " calls");
        report.put(" not made: no thread could be had");
    }
    report.put("\n");
}

// Whether what was put out was written whole; where it was not, a line on
// standard error says why.
bool written_whole(Sink &out, Sink &errors, std::string_view what)
{
    if (out.flush()) {
        return true;
    }
    const char *const reason = std::strerror(out.error());
    if (out.error() == EPIPE) {
        complain(errors, what, " could not be written whole: its reader went away (", reason, ")");
    } else {
        complain(errors, what, " could not be written whole: ", reason);
    }
    return false;
}

// The verdict holds only for a whole report of a whole survey: else 3, and why.
int status_of(Sink &report, Sink &errors, std::size_t not_ok)
{
    if (!written_whole(report, errors, "the report")) {
        return NOT_WHOLE;
    }
    if (tally.without_threads != 0) {
        complain(errors, "no thread could be had for ", tally.without_threads,
                 tally.without_threads == 1 ? " call" : " calls",
                 ": the survey could not run whole");
        return NOT_WHOLE;
    }
    if (tally.without_memory != 0) {
        complain(errors, "the platform had no memory for ", tally.without_memory,
                 tally.without_memory == 1 ? " call" : " calls",
                 " (error 8 ERROR_NOT_ENOUGH_MEMORY): the survey could not run whole");
        return NOT_WHOLE;
    }
    if (!tally.answered_any) {
        const std::string_view name = error_name(tally.first_unanswered);
        complain(errors, "no call was answered: the platform could not be asked: error ",
                 tally.first_unanswered, name.empty() ? "" : " (", name, name.empty() ? "" : ")");
        return NOT_WHOLE;
    }
    return not_ok == 0 ? AS_REQUIRED : NOT_AS_REQUIRED;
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
        return written_whole(report, errors, "the help") ? AS_REQUIRED : NOT_WHOLE;
    case Asked::version:
        report.put(PROGRAM);
        report.put(" " STRICT_UTF8_PROBE_VERSION "\n");
        return written_whole(report, errors, "the version") ? AS_REQUIRED : NOT_WHOLE;
    case Asked::survey:
        break;
    }
    void *const memory = have_memory();
    if (memory == nullptr) {
        complain(errors, "the survey's inputs and answers need ",
                 MEMORY_NEEDED / conformance::MIB + 1,
                 " MiB of memory beside the program's own, which could not be had");
        return NOT_WHOLE;
    }
    // The page after the arena cannot be read while the survey asks: a read
    // past an input beside it ends the survey with a line naming the input.
    const conformance::Arena arena(arena_storage);
    violation_line = ANY_VIOLATION.data();
    violation_line_size = ANY_VIOLATION.size();
    end_on_access_violation(NOT_AS_REQUIRED);
    fail_when_interrupted();
    if (!set_readable(arena.unreadable_page(), conformance::PAGE, false)) {
        complain(errors, "no page could be made unreadable: the survey could not run whole");
        return NOT_WHOLE;
    }

    const std::size_t lines = std::size(conformance::CASES) + std::size(conformance::FAMILIES);
    put_plan(report, lines, seed);
    std::size_t number = 0;
    std::size_t not_ok = 0;
    for (const Case &c : conformance::CASES) {
        not_ok += ask_case(report, c, arena, ++number) ? 0U : 1U;
    }
    // What a Bail out! follows must be out before it; and nobody reads the
    // rest of a report that was lost.
    for (const conformance::Family &family : conformance::FAMILIES) {
        if (!report.flush()) {
            break;
        }
        not_ok += ask_family(report, family, arena, seed, ++number) ? 0U : 1U;
    }
    put_summary(report, not_ok, lines);
    set_readable(arena.unreadable_page(), conformance::PAGE, true);
    std::free(memory);
    return status_of(report, errors, not_ok);
}
