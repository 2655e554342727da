// Asks the platform's strict UTF-8 conversion about named cases of every class
// of ill-formed UTF-8 and of the well-formed text around it, and about families
// of inputs made from the definition (src/conformance_families.h), measuring
// and converting each, and reports each case and each family against what
// Unicode requires, as TAP. Exits 0 when every answer is as Unicode requires
// and the whole report was written, 1 when an answer is not, 2 on a command
// line it does not take, and 3 when it could not run whole or its report could
// not be written whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "conformance_asking.h"
#include "conformance_cases.h"
#include "conformance_command_line.h"
#include "conformance_encoding_cases.h"
#include "conformance_encoding_families.h"
#include "conformance_families.h"
#include "conformance_report.h"
#include "conformance_sink.h"
#include "platform.h"
#include "well_formed_utf8.h"

namespace {

using namespace conformance;

constexpr bool well_made(const Case &c)
{
    const std::size_t read = bytes_read(c);
    const bool reads_within = c.length == -1 || (c.length > 0 && read <= size_of(c));
    const std::size_t units =
        c.before->count * c.before->units.size() + c.units.value_or(u"").size();
    const bool given_too_small =
        c.capacity == 0 || (c.units && static_cast<std::size_t>(c.capacity) < units);
    return reads_within && given_too_small &&
           c.units.value_or(u"").find(UNWRITTEN) == std::u16string_view::npos &&
           size_of(c) < ARENA_SIZE;
}
static_assert(std::all_of(std::begin(CASES), std::end(CASES), well_made),
              "a case reads past its bytes, is given a buffer large enough, or expects UNWRITTEN");

// The exit statuses.
constexpr int AS_REQUIRED = 0;
constexpr int NOT_AS_REQUIRED = 1;
constexpr int COMMAND_LINE_REFUSED = 2;
constexpr int NOT_WHOLE = 3;

// The line that ends the survey where memory that cannot be is touched, but
// for a read past an input beside the unreadable page, which a line of its
// own names (FamilyAsker).
constexpr std::string_view ANY_VIOLATION =
    "Bail out! A read or write of memory that cannot be, by the platform or the survey\n";

// From here until ends_any_violation(), a read past the input of `call`, which
// lies beside the unreadable page, or a write into it, ends the survey with
// `line`: its start, what put_which says (which line's input it is), the input.
template <class Direction, class PutWhich>
void ends_this_violation(Note &line, const CallOf<Direction> &call, PutWhich put_which)
{
    line.size = 0;
    Sink out(line);
    put_bail_out(out, call);
    put_which(out);
    out.put(":");
    put_given(out, call.input.bytes, call.input.size);
    out.put("\n");
    violation_line = line.text;
    violation_line_size = line.size;
}

void ends_any_violation()
{
    violation_line = ANY_VIOLATION.data();
    violation_line_size = ANY_VIOLATION.size();
}

// Asks the inputs of one family, each in every way the family asks, and keeps
// the first few that are not as Unicode requires.
template <class Direction> class FamilyAsker final : public AskerOf<Direction> {
public:
    static constexpr std::size_t SHOWN = 3;
    using Call = CallOf<Direction>;
    using Answer = AnswerOf<Direction>;
    using Reading = typename Direction::Reading;

    FamilyAsker(Run &run, const FamilyOf<Direction> &family, unsigned long long seed)
        : AskerOf<Direction>(run.page_end(), run.required<Direction>()), run_(run), family_(family),
          seed_(seed)
    {
    }

    std::size_t asked = 0;
    std::size_t wrong = 0;
    Note notes[SHOWN] = {};

private:
    // Every input is asked the same calls in the same order, whatever the
    // answers: what one call leaves behind meets the next alike on every run.
    void ask_calls(std::span<const Call> calls, std::size_t number, const Reading &required,
                   InputVerdict &verdict) override
    {
        asked += calls[0].read_only ? 0U : 1U;
        if (calls[0].ends_before_unreadable || calls[0].starts_after_unreadable) {
            ends_this_violation(bail_out_, calls[0], [this, number](Sink &out) {
                put_family(out, family_, seed_);
                out.put(", input ");
                put_decimal(out, number);
            });
        }
        // An input counts once, where it was made or at the page end.
        auto judge = [&](const Answer &answer, bool ok) {
            if (!verdict.not_as_required && !ok) {
                verdict.not_as_required = true;
                went_wrong(answer, number, required);
            }
        };
        for (const Call &call : calls) {
            make_call(run_, call, required, judge);
        }
        ends_any_violation();
    }

    void went_wrong(const Answer &answer, std::size_t number, const Reading &required)
    {
        if (wrong++ >= SHOWN) {
            return;
        }
        const InputOf<Direction> &input = answer.call->input;
        const std::size_t capacity = answer.capacity;
        Sink out(notes[wrong - 1]);
        out.put("    - input:");
        put_given(out, input.bytes, input.size);
        if (input.to_terminator) {
            out.put(" (length -");
            put_decimal(out, 0ULL - static_cast<unsigned long long>(
                                        static_cast<long long>(input.negative_length)));
            out.put(", ");
        } else {
            out.put(" (");
        }
        put_decimal(out, input.size);
        out.put(" ");
        out.put(Direction::GIVEN_NAME);
        out.put(input.size == 1 ? ", " : "s, ");
        out.put(family_.seeded ? "text " : "input ");
        put_decimal(out, number);
        if (family_.seeded) {
            out.put(" of seed ");
            put_decimal(out, seed_);
        }
        out.put(", at address residue ");
        put_decimal(out, reinterpret_cast<std::uintptr_t>(input.bytes) % 64);
        out.put(answer.call->read_only ? ", in read-only memory, its end at an unreadable page"
                                       : "");
        out.put(")\n      asked: ");
        put_asked(out, *answer.call, capacity, answer.output.units != nullptr);
        out.put("\n      answered: ");
        put_reply<Direction>(out, answer.reply);
        if (answer.output.units != nullptr) {
            put_written(out, run_, answer, required);
        }
        out.put("\n      required: ");
        put_required(out, run_, answer, required);
        if (!required.well_formed) {
            if (required.ill_formed_at == input.size) {
                out.put(" (cut short by the end)");
            } else {
                out.put(" (ill-formed from ");
                out.put(Direction::GIVEN_NAME);
                out.put(" ");
                put_decimal(out, required.ill_formed_at);
                out.put(")");
            }
        }
        out.put("\n");
    }

    Run &run_;
    const FamilyOf<Direction> &family_;
    unsigned long long seed_;
    // The line that ends the survey where the platform reads past the input
    // beside the unreadable page.
    Note bail_out_;
};

// A named case's line, and its diagnostic where it is not ok; whether it is.
// It is asked where it is made, then copied to the page end, as a family's
// inputs are; the diagnostic shows the first asking that is not as required.
template <class Direction, class NamedCase>
bool ask_case(Sink &report, Run &run, const NamedCase &c, const Arena &arena, std::size_t number)
{
    // What a Bail out! follows must be out before it.
    report.flush();
    auto *const at = reinterpret_cast<typename Direction::Given *>(arena.at(0));
    const std::size_t made = make(c, at, run.required<Direction>());
    const CallOf<Direction> call = call_for(c, at, made);
    const CallOf<Direction> copy = run.page_end().copy_of(call);
    const typename Direction::Reading required = {well_formed(c), made};
    // Each asking's measure and conversion, and whether each is as required.
    AnswerOf<Direction> answers[2][2] = {};
    bool as_asked[2] = {true, true};
    auto judge = [&answers, &as_asked](const AnswerOf<Direction> &answer, bool as_required) {
        const std::size_t asking = answer.call->read_only ? 1 : 0;
        answers[asking][answer.capacity == 0 ? 0 : 1] = answer;
        as_asked[asking] = as_asked[asking] && as_required;
    };
    const std::size_t made_before = run.tally.without_threads;
    make_call(run, call, required, judge);
    Note bail_out;
    ends_this_violation(bail_out, copy, [number](Sink &out) {
        out.put("line ");
        put_decimal(out, number);
    });
    make_call(run, copy, required, judge);
    ends_any_violation();
    // A line whose calls were not all made is no pass, whatever those made answered.
    const std::size_t not_made = run.tally.without_threads - made_before;
    const bool ok = as_asked[0] && as_asked[1] && not_made == 0;
    report.put(ok ? "ok " : "not ok ");
    put_decimal(report, number);
    report.put(" - ");
    put_subject(report, c, call.input);
    report.put("\n");
    if (!ok) {
        const AnswerOf<Direction> *shown = answers[as_asked[0] ? 1 : 0];
        put_case_diagnostic(report, run, required, shown[0], shown[1], not_made);
    }
    return ok;
}

// A family's line, and its diagnostic where it is not ok; whether it is.
template <class Direction>
bool ask_family(Sink &report, Run &run, const FamilyOf<Direction> &family, const Arena &arena,
                unsigned long long seed, std::size_t number)
{
    FamilyAsker<Direction> survey(run, family, seed);
    const std::size_t made_before = run.tally.without_threads;
    family.generate(family, arena, seed, survey);
    const std::size_t not_made = run.tally.without_threads - made_before;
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
        for (std::size_t n = 0; n < std::min(survey.wrong, FamilyAsker<Direction>::SHOWN); ++n) {
            report.put({survey.notes[n].text, survey.notes[n].size});
        }
        report.put("  ...\n");
    }
    return ok;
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
int status_of(Sink &report, Sink &errors, const Tally &tally, std::size_t not_ok)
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
    if (tally.strict_encoding_unknown) {
        complain(errors, STRICT_ENCODING_UNKNOWN, " (error ", std::uint32_t{ERROR_INVALID_FLAGS},
                 " ERROR_INVALID_FLAGS): the survey could not run whole");
        return NOT_WHOLE;
    }
    return not_ok == 0 ? AS_REQUIRED : NOT_AS_REQUIRED;
}

} // namespace

int PROGRAM_MAIN(int argc, ArgumentUnit **argv)
{
    Sink report(stdout);
    Sink errors(stderr);
    unsigned long long seed = DEFAULT_SEED;
    switch (read_command_line(argc, argv, seed, errors)) {
    case Request::refused:
        return COMMAND_LINE_REFUSED;
    case Request::help:
        put_help(report);
        return written_whole(report, errors, "the help") ? AS_REQUIRED : NOT_WHOLE;
    case Request::version:
        report.put(PROGRAM);
        report.put(" " STRICT_UTF8_PROBE_VERSION "\n");
        return written_whole(report, errors, "the version") ? AS_REQUIRED : NOT_WHOLE;
    case Request::survey:
        break;
    }
    Run run;
    if (!run.have_memory()) {
        complain(errors, "the survey's inputs and answers need ", MEMORY_NEEDED / MIB + 1,
                 " MiB of memory beside the program's own, which could not be had");
        return NOT_WHOLE;
    }
    // The page after the arena cannot be read while the survey asks: a read
    // past an input beside it ends the survey with a line naming the input.
    const Arena arena(run.arena_storage);
    ends_any_violation();
    end_on_access_violation(NOT_AS_REQUIRED);
    fail_when_interrupted();
    if (!set_readable(arena.unreadable_page(), PAGE, false)) {
        complain(errors, "no page could be made unreadable: the survey could not run whole");
        return NOT_WHOLE;
    }

    put_plan(report, LINES, seed);
    std::size_t number = 0;
    std::size_t not_ok = 0;
    for (const Case &c : CASES) {
        not_ok += ask_case<Decoding>(report, run, c, arena, ++number) ? 0U : 1U;
    }
    // What a Bail out! follows must be out before it; and nobody reads the
    // rest of a report that was lost.
    for (const Family &family : FAMILIES) {
        if (!report.flush()) {
            break;
        }
        not_ok += ask_family(report, run, family, arena, seed, ++number) ? 0U : 1U;
    }
    for (const EncodingCase &c : ENCODING_CASES) {
        not_ok += ask_case<Encoding>(report, run, c, arena, ++number) ? 0U : 1U;
    }
    for (const EncodingFamily &family : ENCODING_FAMILIES) {
        if (!report.flush()) {
            break;
        }
        not_ok += ask_family(report, run, family, arena, seed, ++number) ? 0U : 1U;
    }
    put_summary(report, run.tally, not_ok, LINES);
    set_readable(arena.unreadable_page(), PAGE, true);
    return status_of(report, errors, run.tally, not_ok);
}
