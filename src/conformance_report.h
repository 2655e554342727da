// What strict-utf8-conformance reports, as TAP: the plan, each case's and
// family's line, the YAML diagnostic under a line that is not ok (what was
// asked, what the platform answered and wrote, what Unicode requires), and
// the closing comment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "conformance_asking.h"
#include "conformance_cases.h"
#include "conformance_encoding_cases.h"
#include "conformance_families.h"
#include "conformance_lines.h"
#include "conformance_sink.h"
#include "platform.h"
#include "well_formed_utf8.h"

namespace conformance {

// Units in hex, as wide as their type: a unit of what the platform writes
// that is not written shows as ---- (or --).
template <class Direction, class Unit>
void put_unit_values(Sink &out, const Unit *units, std::size_t count)
{
    constexpr int width = 2 * sizeof(Unit);
    put_run(out, units, count, [&out](Unit unit) {
        if constexpr (std::is_same_v<Unit, typename Seam<Direction>::Written>) {
            if (unit == Seam<Direction>::UNWRITTEN) {
                out.put(std::string_view("----", width));
                return;
            }
        }
        put_hex(out, static_cast<std::make_unsigned_t<Unit>>(unit), width);
    });
}

// A count of what a call writes (units; bytes, encoding).
template <class Direction = Decoding> void put_units(Sink &out, std::size_t count)
{
    put_decimal(out, count);
    out.put(" ");
    out.put(Direction::WRITTEN_NAME);
    out.put(count == 1 ? "" : "s");
}

inline void put_error(Sink &out, std::uint32_t error)
{
    out.put("error ");
    put_decimal(out, error);
    if (*error_name(error) != '\0') {
        out.put(" ");
        out.put(error_name(error));
    }
}

// The units, a refusal and its reason, or for any other error, no answer at all.
template <class Direction = Decoding> void put_reply(Sink &out, const Reply &reply)
{
    if (reply.result != 0) {
        put_units<Direction>(out, static_cast<std::size_t>(reply.result));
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

template <class Direction>
Written written_by(const Run &run, const AnswerOf<Direction> &answer,
                   const typename Direction::Reading &required)
{
    const std::size_t count = std::min(
        {static_cast<std::size_t>(answer.reply.result), answer.capacity, answer.output.room});
    return {count,
            required.well_formed
                ? run.first_wrong_unit(answer.output, std::min(count, Direction::count(required)))
                : count};
}

// Units written where nothing may be, after what put_where says: up to the
// last one written.
template <class Direction, class PutWhere>
void put_stray(Sink &out, PutWhere put_where, const typename Seam<Direction>::Written *from,
               std::size_t count)
{
    while (count > 0 && from[count - 1] == Seam<Direction>::UNWRITTEN) {
        --count;
    }
    if (count > 0) {
        put_where();
        put_unit_values<Direction>(out, from, count);
    }
}

// What the conversion wrote: the units, or for a long text the first one wrong;
// and anything before the output or past what it may write.
template <class Direction>
void put_written(Sink &out, const Run &run, const AnswerOf<Direction> &answer,
                 const typename Direction::Reading &required)
{
    const auto *const output = answer.output.units;
    const std::size_t output_room = answer.output.room;
    const Written written = written_by(run, answer, required);
    if (written.count > LONG_RUN && written.first_wrong < written.count) {
        out.put(", wrote ");
        out.put(Direction::WRITTEN_NAME);
        out.put(" ");
        put_decimal(out, written.first_wrong);
        out.put(" as");
        put_unit_values<Direction>(out, output + written.first_wrong, 1);
    } else if (written.count > 0) {
        out.put(", wrote");
        put_unit_values<Direction>(out, output, written.count);
    }
    std::size_t before = GUARD;
    while (before > 0 &&
           output[-static_cast<std::ptrdiff_t>(before)] == Seam<Direction>::UNWRITTEN) {
        --before;
    }
    put_stray<Direction>(
        out, [&out] { out.put(", and before the output"); }, output - before, before);
    const std::size_t answered = answer.reply.result > 0 ? written.count : output_room;
    put_stray<Direction>(
        out,
        [&out, past_answered = answered < output_room] {
            out.put(", and past the ");
            out.put(past_answered ? Direction::WRITTEN_NAME : "capacity");
            out.put(past_answered ? "s answered" : "");
        },
        output + answered, output_room + GUARD - answered);
}

template <class Direction>
void put_required(Sink &out, const Run &run, const AnswerOf<Direction> &answer,
                  const typename Direction::Reading &required)
{
    const std::size_t count = Direction::count(required);
    const auto *const required_units = run.required<Direction>();
    const std::size_t capacity = answer.capacity;
    if (length_argument(answer.call->input) == 0 || negative_capacity(capacity)) {
        out.put(negative_capacity(capacity) ? "refused for its capacity, "
                                            : "refused for its length, ");
        put_error(out, ERROR_INVALID_PARAMETER);
        out.put(", nothing written");
        return;
    }
    if (!required.well_formed) {
        out.put("refused as ill-formed, ");
        put_error(out, ERROR_NO_UNICODE_TRANSLATION);
    } else {
        put_units<Direction>(out, count);
        const Written written = written_by(run, answer, required);
        if (count > LONG_RUN && written.first_wrong < std::min(written.count, count)) {
            out.put(", ");
            out.put(Direction::WRITTEN_NAME);
            out.put(" ");
            put_decimal(out, written.first_wrong);
            out.put(" as");
            put_unit_values<Direction>(out, required_units + written.first_wrong, 1);
        } else if (count <= LONG_RUN) {
            put_unit_values<Direction>(out, required_units, count);
        }
        if (capacity != 0 && capacity < count) {
            out.put(", so refused for lack of room, ");
            put_error(out, ERROR_INSUFFICIENT_BUFFER);
            out.put(Direction::WHOLE_CHARACTERS_WHEN_SHORT ? ", only whole characters written"
                                                           : "");
        }
    }
    if (capacity != 0) {
        out.put(", nothing written past the capacity");
    } else if (answer.output.units != nullptr) {
        out.put(", nothing written");
    }
}

// "GROUP: BYTES", the bytes the platform is given, then those the literal has
// past them, which it must not read.
inline void put_subject(Sink &out, const Case &c, const Input &input)
{
    const std::size_t read = bytes_read(c);
    out.put(c.group);
    out.put(":");
    put_given(out, input.bytes, read);
    if (read > LONG_RUN) {
        out.put(" (");
        put_decimal(out, read);
        out.put(" bytes)");
    }
    if (c.length == -1) {
        out.put(" (length -1)");
    }
    if (read < size_of(c)) {
        out.put(", not read:");
        put_given(out, input.bytes + read, size_of(c) - read);
    }
    if (c.capacity != 0) {
        out.put(", into ");
        put_units(out, static_cast<std::size_t>(c.capacity));
    }
}

// "GROUP: UNITS", the units the platform is given, then those the literal has
// past them, which it must not read.
inline void put_subject(Sink &out, const EncodingCase &c, const InputOf<Encoding> &input)
{
    const std::size_t read = units_read(c);
    out.put(c.group);
    out.put(":");
    put_given(out, input.bytes, read);
    if (c.length == -1) {
        out.put(" (length -1)");
    }
    if (read < c.units.size()) {
        out.put(", not read:");
        put_given(out, input.bytes + read, c.units.size() - read);
    }
    if (c.capacity != 0) {
        out.put(", into ");
        put_units<Encoding>(out, static_cast<std::size_t>(c.capacity));
    }
}

// The TAP 13 diagnostic under a named case's "not ok" line, as YAML: what the
// platform answered, and what Unicode requires.
// In a line's diagnostic: its calls that were not made, where any were.
inline void put_not_made(Sink &report, std::size_t not_made)
{
    if (not_made != 0) {
        report.put("  calls not made: ");
        put_decimal(report, not_made);
        report.put(", for no thread could be had\n");
    }
}

template <class Direction>
void put_case_diagnostic(Sink &out, const Run &run, const typename Direction::Reading &required,
                         const AnswerOf<Direction> &measured, const AnswerOf<Direction> &converted,
                         std::size_t not_made)
{
    out.put("  ---\n");
    put_not_made(out, not_made);
    if (measured.call != nullptr && measured.call->read_only) {
        out.put("  asked: in read-only memory, its end at an unreadable page\n");
    }
    out.put("  measured: ");
    put_reply<Direction>(out, measured.reply);
    out.put("\n  capacity: ");
    put_units<Direction>(out, converted.capacity);
    out.put("\n  converted: ");
    put_reply<Direction>(out, converted.reply);
    put_written(out, run, converted, required);
    out.put("\n  required: ");
    put_required(out, run, converted, required);
    out.put("\n  ...\n");
}

// A family's name; the byte families' name their row of Table 3-7.
template <class Direction>
void put_family(Sink &out, const FamilyOf<Direction> &family, unsigned long long seed)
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
    if (family.seeded) {
        out.put(", seed ");
        put_decimal(out, seed);
    }
}

// How the line that ends the survey at a fault beside an unreadable page
// begins; what follows names the input.
template <class Direction> void put_bail_out(Sink &out, const CallOf<Direction> &call)
{
    out.put(call.read_only ? "Bail out! The platform read past an input, into a page that cannot "
                             "be read, or wrote into the input, which lies in read-only memory: "
                           : "Bail out! The platform read past an input, into a page that cannot "
                             "be read: ");
}

// How a judged call was asked: its room, where its output lay, what came just
// before it and on which thread.
template <class Direction>
void put_asked(Sink &out, const CallOf<Direction> &call, std::size_t capacity, bool with_output)
{
    if (capacity == 0) {
        out.put(with_output ? "to measure, given an output" : "to measure");
    } else if (negative_capacity(capacity)) {
        out.put(capacity == MINUS_ONE_CAPACITY ? "with capacity -1, given an output"
                                               : "with capacity INT_MIN, given an output");
    } else {
        out.put("to convert into ");
        put_units<Direction>(out, capacity);
    }
    if (with_output && call.output_offset != 0) {
        out.put(" at ");
        out.put(Direction::WRITTEN_NAME);
        out.put(" ");
        put_decimal(out, call.output_offset);
        out.put(" past a 64-byte boundary");
    }
    if (call.before != Before::nothing) {
        out.put(", right after ");
        out.put(said_of<Direction>(call.before));
    }
    if (call.thread != Thread::survey) {
        out.put(", ");
        out.put(said_of(call.thread));
    }
}

// The TAP version, the plan and what was asked: the survey, the platform, the
// seed. Version 13: the output uses nothing that 14 added, TAP 14 harnesses
// read it as theirs, and harnesses older than 14 (Test::Harness before 3.48,
// which Debian 12's prove is) fail a stream that says 14.
inline void put_plan(Sink &report, std::size_t lines, unsigned long long seed)
{
    report.put("TAP version 13\n1..");
    put_decimal(report, lines);
    report.put("\n# strict-utf8-conformance " STRICT_UTF8_PROBE_VERSION "\n# platform: ");
    const PlatformDescription platform = describe_platform();
    report.put(platform.name);
    report.put(", decoding: ");
    report.put(platform.decoding);
    report.put(", encoding: ");
    report.put(platform.encoding);
    report.put("\n# seed: ");
    put_decimal(report, seed);
    report.put("\n");
}

// Said where strict encoding was refused for its flags alone.
inline constexpr std::string_view STRICT_ENCODING_UNKNOWN =
    "strict encoding cannot be asked here: WideCharToMultiByte knows no WC_ERR_INVALID_CHARS";

// What a person reading a CI log wants first: how many lines are not ok, and
// whether the platform answered at all, in both directions.
inline void put_summary(Sink &report, const Tally &tally, std::size_t not_ok, std::size_t lines)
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
    } else if (tally.strict_encoding_unknown) {
        report.put("; ");
        report.put(STRICT_ENCODING_UNKNOWN);
        report.put(", ");
        put_error(report, ERROR_INVALID_FLAGS);
    }
    if (tally.without_threads != 0) {
        report.put("; ");
        put_decimal(report, tally.without_threads);
        report.put(tally.without_threads == 1 ? " call" : " calls");
        report.put(" not made: no thread could be had");
    }
    report.put("\n");
}

} // namespace conformance
