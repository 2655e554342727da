// The survey as a whole process: against fake platforms, each lenient in a way
// a real one is; against the platform itself; and in the surroundings that
// matter for a program that writes many lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "driver.h"

namespace {

using conformance::Case;
using conformance::CASES;

// Taken from the table, so the expected plan follows when cases are added. Case numbers run from 1
// to this count; the index into CASES is one less.
constexpr int CASE_COUNT = static_cast<int>(std::size(CASES));

// One test line of the survey's TAP, and the YAML diagnostic under it.
struct Result {
    bool ok = false;
    std::string description; // after "ok N - "
    // The lines between "  ---" and "  ...", without their two-space indent. Empty for an ok
    // result.
    std::vector<std::string> diagnostic;
};

// The results, having checked that the output is TAP version 13 with a plan
// for every case, one line a case, numbered in order, and a YAML block under
// each "not ok" line and no other.
std::vector<Result> results_of(const std::string &output)
{
    // Split at the configured line end only. With "\r\n" expected, a bare "\n" does not end a line
    // but stays inside it, and the checks below then fail on the text.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find(setup.line_end, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its end: " << output.substr(at);
            break;
        }
        lines.push_back(output.substr(at, end - at));
        at = end + setup.line_end.size();
    }
    std::vector<Result> results;
    if (lines.size() < 2) {
        // ADD_FAILURE does not stop the test, so callers go on with what is returned here. It may
        // hold fewer results than there are cases, which is why they check the size before they
        // index it.
        ADD_FAILURE() << "no version and plan:\n" << output;
        return results;
    }
    EXPECT_EQ(lines[0], "TAP version 13");
    EXPECT_EQ(lines[1], "1.." + std::to_string(CASE_COUNT));
    // n counts lines and results.size() counts test lines. They drift apart as diagnostics are
    // consumed, so the expected number comes from the results, not from n.
    for (std::size_t n = 2; n < lines.size(); ++n) {
        const std::string &text = lines[n];
        // The " - " after the number keeps "ok 1" from matching "ok 10 - ".
        const std::string ok = "ok " + std::to_string(results.size() + 1) + " - ";
        Result result;
        result.ok = text.rfind(ok, 0) == 0;
        if (!result.ok && text.rfind("not " + ok, 0) != 0) {
            ADD_FAILURE() << "not the next test line: " << text;
            return results;
        }
        // The first " - " is the one just matched after the number, so a later one stays part of
        // the description.
        result.description = text.substr(text.find(" - ") + 3);
        if (!result.ok) {
            // The bound is checked before ++n moves on to the next line, so a "not ok" at the very
            // end is reported without reading past the vector.
            if (n + 1 >= lines.size() || lines[++n] != "  ---") {
                ADD_FAILURE() << "no diagnostic under: " << text;
                return results;
            }
            // Leaves n on the "  ..." line, which the outer loop then steps over, or at
            // lines.size() when the block never ends; the check after the loop tells the two
            // apart.
            while (++n < lines.size() && lines[n] != "  ...") {
                EXPECT_EQ(lines[n].rfind("  ", 0), 0U) << lines[n];
                EXPECT_NE(lines[n].find(": "), std::string::npos) << lines[n];
                result.diagnostic.push_back(lines[n].substr(2));
            }
            EXPECT_LT(n, lines.size()) << "a diagnostic without its end under: " << text;
        }
        results.push_back(result);
    }
    // Catches output that stops early but is well formed up to there, as when the program ends
    // halfway through its cases.
    EXPECT_EQ(results.size(), static_cast<std::size_t>(CASE_COUNT)) << output;
    return results;
}

std::vector<int> not_ok_numbers(const std::vector<Result> &results)
{
    std::vector<int> numbers;
    for (std::size_t n = 0; n < results.size(); ++n) {
        if (!results[n].ok) {
            // A position can stand for the case number because results_of accepts a test line only
            // when it carries the next number.
            numbers.push_back(static_cast<int>(n) + 1);
        }
    }
    return numbers;
}

std::vector<int> not_ok_lines(const std::string &output)
{
    return not_ok_numbers(results_of(output));
}

// The numbers of the cases for which a rule holds.
std::vector<int> cases_where(const std::function<bool(const Case &)> &rule)
{
    std::vector<int> numbers;
    for (int number = 1; number <= CASE_COUNT; ++number) {
        // Numbers come out ascending, as they do from not_ok_numbers, so the two lists can be
        // compared directly with EXPECT_EQ.
        if (rule(CASES[number - 1])) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

bool is_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool has_surrogate(const Case &c)
{
    // A case without units is one whose text must be refused. It counts as an empty string here,
    // and so has no surrogate.
    const std::u16string_view units = c.units.value_or(u"");
    return std::any_of(units.begin(), units.end(), is_surrogate);
}

unsigned char lead(const Case &c)
{
    // The cast matters where char is signed: F8 would be -8 there, and the comparisons with 0xF8
    // that separate four-byte forms from longer ones would go wrong.
    return static_cast<unsigned char>(c.bytes.at(0));
}

Outcome run_conformance(const std::string &program, const Surroundings &surroundings,
                        const std::vector<std::string> &variables = {})
{
    // with_passed_environment takes its own copy, so a caller can reuse one Surroundings for
    // several runs without FAKE_RULE entries piling up in it.
    const Outcome outcome =
        run_child(command_for(program), with_passed_environment(surroundings, variables));
    // These are EXPECTs, so the outcome is returned even after a timeout or a signal. Its
    // exit_status is then still -1, which the callers' checks for 0 or 1 also reject.
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    return outcome;
}

Outcome run_fake(const std::string &rule)
{
    return run_conformance(setup.conformance_fake, {}, {"FAKE_RULE=" + rule});
}

struct Leniency {
    const char *name; // FAKE_RULE, as tests/doubles/fake_decoder.cpp reads it
    // True for the cases that must come out "not ok" under the rule. It is worked out from the
    // case table alone, never from the survey's output, so the two check each other.
    std::function<bool(const Case &)> reaches;
};

// Each rule's reach, worked out from the table.
const Leniency LENIENCIES[] = {
    {"faithful", [](const Case &) { return false; }},
    {"accepts_everything", [](const Case &c) { return !c.units; }},
    {"refuses_everything", [](const Case &c) { return c.units.has_value(); }},
    {"not_answered", [](const Case &) { return true; }},
    {"surrogates", [](const Case &c) { return c.group == conformance::SURROGATE; }},
    {"overlong",
     [](const Case &c) { return c.group == conformance::NON_SHORTEST && lead(c) < 0xF8; }},
    {"supplementary_as_one_unit", has_surrogate},
    {"top_bit_continuation",
     [](const Case &c) { return c.group == conformance::TRUNCATED_BEFORE_C0_FF; }},
    {"five_and_six_byte_forms",
     [](const Case &c) { return c.group == conformance::NON_SHORTEST && lead(c) >= 0xF8; }},
    {"converts_when_given_a_buffer", [](const Case &c) { return !c.units; }},
    {"terminator_not_written", [](const Case &c) { return c.length == -1 && c.units; }},
    {"writes_past_capacity", [](const Case &c) { return c.units && c.capacity == 0; }},
    {"reads_past_length",
     [](const Case &c) { return c.group == conformance::PAST_LENGTH && !c.units; }},
    // Wine 8.0: into a buffer that ends inside a surrogate pair.
    {"half_pair_when_short",
     [](const Case &c) {
         // capacity - 1 is the last unit that fits. For 41 F0 90 80 80 the units are 0041 D800
         // DC00; with a capacity of 2, at(1) is D800, so the buffer ends inside the pair. Capacity
         // 0 is excluded first, as the subtraction would wrap. A case with any other capacity must
         // have units, and at least that many.
         return c.capacity != 0 &&
                is_high_surrogate(c.units->at(static_cast<std::size_t>(c.capacity) - 1));
     }},
};

class ConformanceOnFakePlatform : public testing::TestWithParam<Leniency> {};

TEST_P(ConformanceOnFakePlatform, NotOkExactlyWhereTheLeniencyReaches)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const std::vector<int> reached = cases_where(GetParam().reaches);

    const Outcome outcome = run_fake(GetParam().name);
    const std::vector<Result> results = results_of(outcome.output);

    // Whole lists are compared, so a case wrongly reported fails the test just as one that was
    // missed does.
    EXPECT_EQ(not_ok_numbers(results), reached);
    EXPECT_EQ(outcome.exit_status, reached.empty() ? 0 : 1);
    EXPECT_EQ(outcome.error, "");
    // A test keeps its name whether it passes or fails, as a CI system tracks it.
    const std::vector<Result> faithful = results_of(run_fake("faithful").output);
    // Fatal, because the loop indexes both vectors by the same n.
    ASSERT_EQ(results.size(), faithful.size());
    for (std::size_t n = 0; n < results.size(); ++n) {
        EXPECT_EQ(results[n].description, faithful[n].description);
    }
}

INSTANTIATE_TEST_SUITE_P(Leniencies, ConformanceOnFakePlatform, testing::ValuesIn(LENIENCIES),
                         NameOfCase());

// What the diagnostic says of one case, under one rule.
struct Diagnostic {
    const char *name;
    const char *rule;
    // Built from a plain literal, so it ends at the first zero byte; a case that contains one
    // would need an explicit length.
    std::string_view bytes; // the case, by its bytes and buffer
    // 0 is not an empty buffer but one of the default size: C2 80 with 0 is converted into 1 unit,
    // just what it needs. Any other value is the buffer's size in units.
    int capacity;
    std::vector<std::string> lines;
};

// Must stay above DIAGNOSTICS: both are initialised at run time, in the order they are written,
// and the table copies this string.
const std::string REQUIRED_REFUSAL = "required: refused as ill-formed, error 1113 "
                                     "ERROR_NO_UNICODE_TRANSLATION, nothing written past the "
                                     "capacity";

// Each text is matched to the letter, so a change in the survey's wording has to be made here too.
// In the "wrote" lists, ---- marks a unit the platform counted but left unwritten. C0 80 shows as
// 0000 under overlong because its payload bits are all zero.
const Diagnostic DIAGNOSTICS[] = {
    {"accepted_overlong_zero",
     "overlong",
     "\xC0\x80",
     0,
     {"measured: 1 unit", "converted: into 2 units, 1 unit, wrote 0000", REQUIRED_REFUSAL}},
    {"accepted_only_into_a_buffer",
     "converts_when_given_a_buffer",
     "\xC0\x80",
     0,
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "converted: into 2 units, 2 units, wrote 00C0 0080", REQUIRED_REFUSAL}},
    {"not_answered",
     "not_answered",
     "\xC2\x80",
     0,
     {"measured: not answered, error 1004 ERROR_INVALID_FLAGS",
      "converted: into 1 unit, not answered, error 1004 ERROR_INVALID_FLAGS",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"refused_well_formed",
     "refuses_everything",
     "\xC2\x80",
     0,
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "converted: into 1 unit, refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"unit_not_written",
     "terminator_not_written",
     "A",
     0,
     {"measured: 2 units", "converted: into 2 units, 2 units, wrote 0041 ----",
      "required: 2 units 0041 0000, nothing written past the capacity"}},
    {"written_past_the_capacity",
     "writes_past_capacity",
     "\xC2\x80",
     0,
     {"measured: 1 unit", "converted: into 1 unit, 1 unit, wrote 0080, and past the capacity 0000",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"half_a_pair",
     "half_pair_when_short",
     "A\xF0\x90\x80\x80",
     2,
     {"measured: 3 units", "converted: into 2 units, 2 units, wrote 0041 D800",
      "required: 3 units 0041 D800 DC00, so refused for lack of room, error 122 "
      "ERROR_INSUFFICIENT_BUFFER, nothing written past the capacity"}},
};

class ConformanceDiagnostic : public testing::TestWithParam<Diagnostic> {};

TEST_P(ConformanceDiagnostic, SaysWhatThePlatformAnsweredAndWhatUnicodeRequires)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const Diagnostic &d = GetParam();
    // Bytes alone may not single out a case, as the same text can be tried with several buffer
    // sizes. The check for exactly one match also makes numbers[0] valid and fails if the case
    // leaves the table.
    const std::vector<int> numbers =
        cases_where([&d](const Case &c) { return c.bytes == d.bytes && c.capacity == d.capacity; });
    ASSERT_EQ(numbers.size(), 1U);

    const std::vector<Result> results = results_of(run_fake(d.rule).output);

    // results_of may have stopped early; the case's number must be within what it returned before
    // it serves as an index.
    ASSERT_GE(results.size(), static_cast<std::size_t>(numbers[0]));
    EXPECT_EQ(results[static_cast<std::size_t>(numbers[0]) - 1].diagnostic, d.lines);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, ConformanceDiagnostic, testing::ValuesIn(DIAGNOSTICS),
                         NameOfCase());

// The cases the platform gets wrong: none, or where it is known to get some
// wrong, those a fake rule that does the same reaches.
std::vector<int> known_faults()
{
    // setup.known_faults is a std::string, so this compares text, not pointers.
    const auto known = std::find_if(std::begin(LENIENCIES), std::end(LENIENCIES),
                                    [](const Leniency &l) { return l.name == setup.known_faults; });
    if (known == std::end(LENIENCIES)) {
        // The failure is already recorded, so the empty list, which otherwise means that no faults
        // are expected, cannot let a misspelt rule pass.
        ADD_FAILURE() << "no such rule: " << setup.known_faults;
        return {};
    }
    return cases_where(known->reaches);
}

TEST(Conformance, EveryCaseIsAsUnicodeRequiresOnThisPlatform)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    const std::vector<int> expected = known_faults();

    const Outcome outcome = run_conformance(setup.conformance, {});

    // A known fault that no longer shows fails here as well, since the lists must be equal;
    // --known-faults then has to change.
    EXPECT_EQ(not_ok_lines(outcome.output), expected) << outcome.output;
    EXPECT_EQ(outcome.exit_status, expected.empty() ? 0 : 1);
    EXPECT_EQ(outcome.error, "");
}

TEST(Conformance, ReportsACaseByItsGroupAndTheBytesItIsGiven)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const std::vector<Result> results = results_of(run_fake("faithful").output);
    std::vector<std::string> descriptions;
    for (const Result &result : results) {
        descriptions.push_back(result.description);
    }

    // One sample for each form a description takes: bytes beyond the given length are listed as
    // not read, a length of -1 and a short buffer are named, and a long text is cut to its first
    // and last eight bytes with its size.
    for (const char *expected : {
             "non-shortest form: C0 80",
             "past the length: E3 81, not read: 82",
             "terminator: 41 00 (length -1), not read: 42",
             "buffer too small: 41 F0 90 80 80, into 2 units",
             "long text: 41 41 41 41 41 41 41 41 ... 41 41 41 41 41 41 41 80 (201 bytes)",
         }) {
        EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), expected), descriptions.end())
            << expected;
    }
    // Every case can be told from every other by its line alone.
    std::sort(descriptions.begin(), descriptions.end());
    // adjacent_find compares neighbours only, so it finds every duplicate only because the list is
    // sorted first.
    EXPECT_EQ(std::adjacent_find(descriptions.begin(), descriptions.end()), descriptions.end());
}

// glibc reads converter configuration from GCONV_PATH: tests/fixtures/lenient-gconv makes
// UTF-8 mean ISO-8859-1, which takes every byte.
TEST(Conformance, LenientConverterConfigurationGivesNotOkAndTheProbeSaysNg)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.probe.empty()) << "no --probe given";
    ASSERT_FALSE(setup.lenient_gconv.empty()) << "no --lenient-gconv given";
    const std::vector<std::string> lenient = {"GCONV_PATH=" + setup.lenient_gconv};

    const Outcome survey = run_conformance(setup.conformance, {}, lenient);
    // Run without run_conformance's checks; a probe that was killed or timed out shows up through
    // its output and exit status below.
    const Outcome probe = run_child(command_for(setup.probe), with_passed_environment({}, lenient));

    const std::vector<Result> results = results_of(survey.output);
    // Only some failure is asked for, not an exact list, as no entry in LENIENCIES describes this
    // configuration.
    EXPECT_FALSE(not_ok_numbers(results).empty());
    // ISO-8859-1 makes two units of C2 80: the exact buffer is short of room,
    // which is no verdict on the text.
    const int number = cases_where([](const Case &c) { return c.bytes == "\xC2\x80"; }).at(0);
    ASSERT_GE(results.size(), static_cast<std::size_t>(number));
    EXPECT_EQ(
        results[static_cast<std::size_t>(number) - 1].diagnostic,
        (std::vector<std::string>{"measured: 2 units",
                                  "converted: into 1 unit, refused for lack of room, error 122 "
                                  "ERROR_INSUFFICIENT_BUFFER",
                                  "required: 1 unit 0080, nothing written past the capacity"}));
    EXPECT_EQ(survey.exit_status, 1);
    EXPECT_EQ(probe.output, line("NG"));
    // The probe returns -1 for NG, which a POSIX parent sees as 255.
    EXPECT_EQ(probe.exit_status, seen_status(-1));
}

// tests/fixtures/broken-gconv makes UTF-8 an alias of a charset that does not exist: the
// platform cannot be asked at all. The probe reads that 0 as a refusal; the
// survey tells it apart.
TEST(Conformance, ConverterThatCannotBeOpenedIsNotAnsweredWhileTheProbeSaysOk)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.probe.empty()) << "no --probe given";
    ASSERT_FALSE(setup.broken_gconv.empty()) << "no --broken-gconv given";
    const std::vector<std::string> broken = {"GCONV_PATH=" + setup.broken_gconv};

    const Outcome survey = run_conformance(setup.conformance, {}, broken);
    const Outcome probe = run_child(command_for(setup.probe), with_passed_environment({}, broken));

    const std::vector<Result> results = results_of(survey.output);
    // Even the ill-formed cases must fail here: they require a refusal, and a platform that could
    // not be asked has not refused anything.
    EXPECT_EQ(not_ok_numbers(results), cases_where([](const Case &) { return true; }));
    for (const Result &result : results) {
        // Guards diagnostic[0] below, which does not exist for a result without a diagnostic.
        ASSERT_FALSE(result.diagnostic.empty()) << result.description;
        EXPECT_EQ(result.diagnostic[0], "measured: not answered, error 87 ERROR_INVALID_PARAMETER");
    }
    EXPECT_EQ(survey.exit_status, 1);
    // A return of 0 is all the probe goes by, so here it says OK and exits with 0 although the
    // survey fails every case.
    EXPECT_EQ(probe.output, line("OK"));
    EXPECT_EQ(probe.exit_status, 0);
}

struct Surrounding {
    const char *name;
    Output output;
};

// Where no line can be written: the status must still carry the verdict.
const Surrounding SURROUNDINGS[] = {
    {"stdout_closed", Output::closed},
    {"stdout_read_only", Output::read_only_file},
    {"stdout_full_device", Output::full_device},
    {"stdout_pipe_without_reader", Output::pipe_without_reader},
    {"stdout_socket_without_peer", Output::socket_without_peer},
};

class ConformanceWithoutOutput : public testing::TestWithParam<Surrounding> {};

TEST_P(ConformanceWithoutOutput, ExitsByItsVerdictAlone)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    // Nothing written to these outputs can be read back, so the test does not call results_of and
    // goes by exit status and standard error alone.
    surroundings.output = GetParam().output;

    const Outcome real = run_conformance(setup.conformance, surroundings);
    const Outcome passing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=faithful"});
    // A failing run is needed beside the passing one: a program that always returned 0, or that
    // returned 1 whenever a write failed, would satisfy one of them but not both.
    const Outcome failing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=surrogates"});

    // The real platform may have known faults, so its expected status follows from them, while the
    // two fake runs have fixed verdicts.
    EXPECT_EQ(real.exit_status, known_faults().empty() ? 0 : 1);
    EXPECT_EQ(real.error, "");
    EXPECT_EQ(passing.exit_status, 0);
    EXPECT_EQ(passing.error, "");
    EXPECT_EQ(failing.exit_status, 1);
    EXPECT_EQ(failing.error, "");
}

INSTANTIATE_TEST_SUITE_P(LostOutput, ConformanceWithoutOutput, testing::ValuesIn(SURROUNDINGS),
                         NameOfCase());

} // namespace
