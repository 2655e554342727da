// The survey as a whole process: against fake platforms, each lenient in a way
// a real one is; against the platform itself; and in the surroundings that
// matter for a program that writes many lines.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "driver.h"
#include "reach.h"

namespace {

const int LINE_COUNT = line_count();

// One test line of the survey's TAP, and the YAML diagnostic under it.
struct Result {
    bool ok = false;
    std::string description; // after "ok N - "
    std::vector<std::string> diagnostic;
};

// The results, having checked that the output is TAP version 13 with a plan
// for every case and family, comments naming the platform and the seed, one
// line a case or family, numbered in order, and a YAML block under each
// "not ok" line and no other.
std::vector<Result> results_of(const std::string &output)
{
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
        ADD_FAILURE() << "no version and plan:\n" << output;
        return results;
    }
    EXPECT_EQ(lines[0], "TAP version 13");
    EXPECT_EQ(lines[1], "1.." + std::to_string(LINE_COUNT));
    EXPECT_EQ(lines.at(2).rfind("# platform: ", 0), 0U) << lines[2];
    EXPECT_EQ(lines.at(3).rfind("# seed: ", 0), 0U) << lines[3];
    for (std::size_t n = 4; n < lines.size(); ++n) {
        const std::string &text = lines[n];
        const std::string ok = "ok " + std::to_string(results.size() + 1) + " - ";
        Result result;
        result.ok = text.rfind(ok, 0) == 0;
        if (!result.ok && text.rfind("not " + ok, 0) != 0) {
            ADD_FAILURE() << "not the next test line: " << text;
            return results;
        }
        result.description = text.substr(text.find(" - ") + 3);
        if (!result.ok) {
            if (n + 1 >= lines.size() || lines[++n] != "  ---") {
                ADD_FAILURE() << "no diagnostic under: " << text;
                return results;
            }
            while (++n < lines.size() && lines[n] != "  ...") {
                EXPECT_EQ(lines[n].rfind("  ", 0), 0U) << lines[n];
                EXPECT_TRUE(lines[n].find(": ") != std::string::npos || lines[n].back() == ':')
                    << lines[n];
                result.diagnostic.push_back(lines[n].substr(2));
            }
            EXPECT_LT(n, lines.size()) << "a diagnostic without its end under: " << text;
        }
        results.push_back(result);
    }
    EXPECT_EQ(results.size(), static_cast<std::size_t>(LINE_COUNT)) << output;
    return results;
}

std::vector<int> not_ok_numbers(const std::vector<Result> &results)
{
    std::vector<int> numbers;
    for (std::size_t n = 0; n < results.size(); ++n) {
        if (!results[n].ok) {
            numbers.push_back(static_cast<int>(n) + 1);
        }
    }
    return numbers;
}

std::vector<int> not_ok_lines(const std::string &output)
{
    return not_ok_numbers(results_of(output));
}

// The line whose description is this: a case or family by its name.
int line_named(const std::vector<Result> &results, const std::string &description)
{
    for (std::size_t n = 0; n < results.size(); ++n) {
        if (results[n].description == description) {
            return static_cast<int>(n) + 1;
        }
    }
    ADD_FAILURE() << "no line " << description;
    return 0;
}

std::vector<int> every_line()
{
    std::vector<int> lines;
    for (int n = 1; n <= LINE_COUNT; ++n) {
        lines.push_back(n);
    }
    return lines;
}

Outcome run_conformance(const std::string &program, const Surroundings &surroundings,
                        const std::vector<std::string> &variables = {})
{
    const Outcome outcome =
        run_child(command_for(program), with_passed_environment(surroundings, variables));
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    return outcome;
}

Outcome run_fake(const std::string &rule)
{
    return run_conformance(setup.conformance_fake, {}, {"FAKE_RULE=" + rule});
}

// The faithful fake's lines, asked once a process.
const std::vector<Result> &faithful_results()
{
    static const std::vector<Result> results = results_of(run_fake("faithful").output);
    return results;
}

class ConformanceOnFakePlatform : public testing::TestWithParam<Fault> {};

// Each rule of the fake is a fault some line must catch, and the lines that go
// not ok are exactly those whose inputs the fault reaches.
TEST_P(ConformanceOnFakePlatform, NotOkExactlyWhereTheFaultReaches)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const std::vector<int> reached = lines_reached(GetParam());
    if (std::string(GetParam().name) != "faithful") {
        EXPECT_FALSE(reached.empty()) << "no line catches " << GetParam().name;
    }

    const Outcome outcome = run_fake(GetParam().name);
    const std::vector<Result> results = results_of(outcome.output);

    EXPECT_EQ(not_ok_numbers(results), reached);
    EXPECT_EQ(outcome.exit_status, reached.empty() ? 0 : 1);
    EXPECT_EQ(outcome.error, "");
    // A test keeps its name whether it passes or fails, as a CI system tracks it.
    const std::vector<Result> &faithful = faithful_results();
    ASSERT_EQ(results.size(), faithful.size());
    for (std::size_t n = 0; n < results.size(); ++n) {
        EXPECT_EQ(results[n].description, faithful[n].description);
    }
}

struct NameOfFault {
    std::string operator()(const testing::TestParamInfo<Fault> &info) const
    {
        return info.param.name;
    }
};

INSTANTIATE_TEST_SUITE_P(Faults, ConformanceOnFakePlatform, testing::ValuesIn(faults()),
                         NameOfFault());

// What no list of cases anticipates, the random texts are there for: a fault
// that only they reach.
TEST(ConformanceFamilies, RandomTextsReachWhatNoOtherFamilyDoes)
{
    const Fault *fault = fault_named("surrogates_after_64_multibyte");
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(lines_reached(*fault), std::vector<int>{LINE_COUNT});
}

// What the diagnostic says of one case or family, under one rule.
struct Diagnostic {
    const char *name;
    const char *rule;
    std::string line; // the case or family, by its line's description
    std::vector<std::string> lines;
};

const std::string REQUIRED_REFUSAL = "required: refused as ill-formed, error 1113 "
                                     "ERROR_NO_UNICODE_TRANSLATION, nothing written past the "
                                     "capacity";

// clang-format off
const Diagnostic DIAGNOSTICS[] = {
    {"accepted_overlong_zero",
     "overlong",
     "non-shortest form: C0 80",
     {"measured: 1 unit", "converted: into 2 units, 1 unit, wrote 0000", REQUIRED_REFUSAL}},
    {"accepted_only_into_a_buffer",
     "converts_when_given_a_buffer",
     "non-shortest form: C0 80",
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "converted: into 2 units, 2 units, wrote 00C0 0080", REQUIRED_REFUSAL}},
    {"not_answered",
     "not_answered",
     "well-formed: C2 80",
     {"measured: not answered, error 1004 ERROR_INVALID_FLAGS",
      "converted: into 1 unit, not answered, error 1004 ERROR_INVALID_FLAGS",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"refused_well_formed",
     "refuses_everything",
     "well-formed: C2 80",
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "converted: into 1 unit, refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"unit_not_written",
     "terminator_not_written",
     "terminator: 41 00 (length -1)",
     {"measured: 2 units", "converted: into 2 units, 2 units, wrote 0041 ----",
      "required: 2 units 0041 0000, nothing written past the capacity"}},
    {"written_past_the_capacity",
     "writes_past_capacity",
     "well-formed: C2 80",
     {"measured: 1 unit", "converted: into 1 unit, 1 unit, wrote 0080, and past the capacity 0000",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"half_a_pair",
     "half_pair_when_short",
     "buffer too small: 41 F0 90 80 80, into 2 units",
     {"measured: 3 units", "converted: into 2 units, 2 units, wrote 0041 D800",
      "required: 3 units 0041 D800 DC00, so refused for lack of room, error 122 "
      "ERROR_INSUFFICIENT_BUFFER, nothing written past the capacity"}},
    // A family: how many of its inputs went wrong, and the first few, each with
    // where it sat, the call, the answer and what Unicode requires.
    {"family_of_stray_bytes",
     "stray_continuation_as_latin1",
     "every byte alone and beside text",
     {"inputs: 1536 asked, 366 not as required", "first:",
      "  - input: 81 (1 byte, input 775, at address residue 0)", "    asked: to measure",
      "    answered: 1 unit",
      "    required: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION (ill-formed "
      "from byte 0)",
      "  - input: 41 42 81 (3 bytes, input 776, at address residue 0)", "    asked: to measure",
      "    answered: 3 units",
      "    required: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION (ill-formed "
      "from byte 2)",
      "  - input: 81 20 (2 bytes, input 777, at address residue 0)", "    asked: to measure",
      "    answered: 2 units",
      "    required: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION (ill-formed "
      "from byte 0)"}},
    // A long text that comes back wrong shows the first unit that is.
    {"family_of_long_text",
     "pair_across_chunks_swapped",
     "every scalar value, shifted by 0 to 3 bytes",
     {"inputs: 4 asked, 2 not as required", "first:",
      "  - input: 41 00 01 02 03 04 05 06 ... F4 8F BF BE F4 8F BF BF (4382593 bytes, input 2, "
      "at address residue 0)",
      "    asked: to convert into 2160641 units",
      "    answered: 2160641 units, wrote unit 63743 as DC7F",
      "    required: 2160641 units, unit 63743 as D800, nothing written past the capacity"}},
};
// clang-format on

class ConformanceDiagnostic : public testing::TestWithParam<Diagnostic> {};

TEST_P(ConformanceDiagnostic, SaysWhatThePlatformAnsweredAndWhatUnicodeRequires)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const Diagnostic &d = GetParam();

    const std::vector<Result> results = results_of(run_fake(d.rule).output);

    const int number = line_named(results, d.line);
    ASSERT_GT(number, 0);
    std::vector<std::string> diagnostic = results[static_cast<std::size_t>(number) - 1].diagnostic;
    diagnostic.resize(std::min(diagnostic.size(), d.lines.size()));
    EXPECT_EQ(diagnostic, d.lines);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, ConformanceDiagnostic, testing::ValuesIn(DIAGNOSTICS),
                         NameOfCase());

// The lines the platform may get wrong: none, or where it is known to share a
// fault of the fake (Wine 8.0's half pair, which later Wine fixed), those the
// fault reaches.
std::vector<int> known_faults()
{
    const Fault *known = fault_named(setup.known_faults);
    if (known == nullptr) {
        ADD_FAILURE() << "no such rule: " << setup.known_faults;
        return {};
    }
    return lines_reached(*known);
}

bool within(const std::vector<int> &lines, const std::vector<int> &allowed)
{
    return std::includes(allowed.begin(), allowed.end(), lines.begin(), lines.end());
}

TEST(Conformance, EveryLineIsAsUnicodeRequiresOnThisPlatform)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    const std::vector<int> allowed = known_faults();

    const Outcome outcome = run_conformance(setup.conformance, {});

    const std::vector<int> not_ok = not_ok_lines(outcome.output);
    EXPECT_TRUE(within(not_ok, allowed)) << outcome.output;
    EXPECT_EQ(outcome.exit_status, not_ok.empty() ? 0 : 1);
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
    EXPECT_EQ(std::adjacent_find(descriptions.begin(), descriptions.end()), descriptions.end());
}

// What was asked: the platform and the seed, in TAP comments, which TAP
// readers ignore and logs keep.
TEST(Conformance, NamesThePlatformAndTheSeed)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    const Outcome outcome = run_conformance(setup.conformance, {});

    const std::string platform =
        !setup.platform.empty() ? setup.platform
        : setup.emulator.empty()
            ? "# platform: glibc " + std::string(gnu_get_libc_version()) + ", decoding: "
            : "# platform: Windows ";
    EXPECT_NE(outcome.output.find(setup.line_end + platform), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(setup.line_end + line("# seed: 1")), std::string::npos);
}

TEST(Conformance, AnotherSeedAsksAnotherSampleAndNamesIt)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    surroundings.arguments = {"--seed", "7"};
    const Outcome outcome = run_conformance(setup.conformance_fake, surroundings,
                                            {"FAKE_RULE=surrogates_after_64_multibyte"});

    const std::vector<Result> results = results_of(outcome.output);
    ASSERT_EQ(results.size(), static_cast<std::size_t>(LINE_COUNT));
    EXPECT_NE(outcome.output.find(line("# seed: 7")), std::string::npos);
    const Result &random = results.back();
    EXPECT_EQ(random.description, "random texts, seed 7");
    // Another sample: still the fault that only random texts reach, named so it can be asked again.
    ASSERT_FALSE(random.ok);
    ASSERT_GE(random.diagnostic.size(), 3U);
    EXPECT_NE(random.diagnostic[2].find(" of seed 7, at address residue "), std::string::npos)
        << random.diagnostic[2];
}

struct CommandLine {
    const char *name;
    std::vector<std::string> arguments;
    int status;
};

const CommandLine COMMAND_LINES[] = {
    {"help", {"--help"}, 0},
    {"seed_without_number", {"--seed"}, 2},
    {"seed_not_a_number", {"--seed", "x"}, 2},
    {"seed_with_trailing_letters", {"--seed", "7x"}, 2},
    {"seed_negative", {"--seed", "-1"}, 2},
    {"seed_too_large", {"--seed", "18446744073709551616"}, 2},
    {"seed_in_one_word", {"--seed=7"}, 2},
    {"seed_twice", {"--seed", "7", "--seed", "8"}, 2},
    {"unknown_option", {"-v"}, 2},
    {"operand", {"file"}, 2},
};

class ConformanceCommandLine : public testing::TestWithParam<CommandLine> {};

// --seed N is its one option: --help prints the usage, anything else is refused with it.
TEST_P(ConformanceCommandLine, TakesTheSeedAloneAndSaysHowOtherwise)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    surroundings.arguments = GetParam().arguments;

    const Outcome outcome = run_conformance(setup.conformance_fake, surroundings);

    const std::string usage = line("usage: strict-utf8-conformance [--seed N]");
    EXPECT_EQ(outcome.exit_status, GetParam().status);
    EXPECT_EQ((GetParam().status == 0 ? outcome.output : outcome.error).rfind(usage, 0), 0U)
        << outcome.output << outcome.error;
    EXPECT_EQ(GetParam().status == 0 ? outcome.error : outcome.output, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, ConformanceCommandLine, testing::ValuesIn(COMMAND_LINES),
                         NameOfCase());

// glibc reads converter configuration from GCONV_PATH: tests/fixtures/lenient-gconv makes
// UTF-8 mean ISO-8859-1, which takes every byte.
TEST(Conformance, LenientConverterConfigurationGivesNotOkAndTheProbeSaysNg)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.probe.empty()) << "no --probe given";
    ASSERT_FALSE(setup.lenient_gconv.empty()) << "no --lenient-gconv given";
    const std::vector<std::string> lenient = {"GCONV_PATH=" + setup.lenient_gconv};

    const Outcome survey = run_conformance(setup.conformance, {}, lenient);
    const Outcome probe = run_child(command_for(setup.probe), with_passed_environment({}, lenient));

    const std::vector<Result> results = results_of(survey.output);
    EXPECT_FALSE(not_ok_numbers(results).empty());
    // ISO-8859-1 makes two units of C2 80: the exact buffer is short of room,
    // which is no verdict on the text.
    const int number = line_named(results, "well-formed: C2 80");
    ASSERT_GT(number, 0);
    EXPECT_EQ(
        results[static_cast<std::size_t>(number) - 1].diagnostic,
        (std::vector<std::string>{"measured: 2 units",
                                  "converted: into 1 unit, refused for lack of room, error 122 "
                                  "ERROR_INSUFFICIENT_BUFFER",
                                  "required: 1 unit 0080, nothing written past the capacity"}));
    EXPECT_EQ(survey.exit_status, 1);
    EXPECT_EQ(probe.output, line("NG"));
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
    EXPECT_EQ(not_ok_numbers(results), every_line());
    for (const Result &result : results) {
        ASSERT_FALSE(result.diagnostic.empty()) << result.description;
        const bool family = result.diagnostic[0].rfind("inputs: ", 0) == 0;
        ASSERT_GE(result.diagnostic.size(), family ? 5U : 1U) << result.description;
        EXPECT_EQ(result.diagnostic[family ? 4 : 0],
                  family ? "    answered: not answered, error 87 ERROR_INVALID_PARAMETER"
                         : "measured: not answered, error 87 ERROR_INVALID_PARAMETER");
    }
    EXPECT_EQ(survey.exit_status, 1);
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
    surroundings.output = GetParam().output;

    const Outcome real = run_conformance(setup.conformance, surroundings);
    const Outcome passing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=faithful"});
    const Outcome failing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=surrogates"});

    const std::vector<int> allowed = known_faults();
    EXPECT_TRUE(real.exit_status == 0 || (real.exit_status == 1 && !allowed.empty()))
        << real.exit_status;
    EXPECT_EQ(real.error, "");
    EXPECT_EQ(passing.exit_status, 0);
    EXPECT_EQ(passing.error, "");
    EXPECT_EQ(failing.exit_status, 1);
    EXPECT_EQ(failing.error, "");
}

INSTANTIATE_TEST_SUITE_P(LostOutput, ConformanceWithoutOutput, testing::ValuesIn(SURROUNDINGS),
                         NameOfCase());

} // namespace
