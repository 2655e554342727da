// The survey as a whole process: against fake platforms, each lenient in a way
// a real one is; against the platform itself; and in the surroundings that
// matter for a program that writes many lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "driver.h"

namespace {

using conformance::Case;
using conformance::CASES;

// Cases are numbered from 1, as TAP numbers its result lines, so case n is CASES[n - 1]. An int
// keeps the count comparable with those numbers; it is cast where it meets a container's size.
constexpr int CASE_COUNT = static_cast<int>(std::size(CASES));

// The numbers of the "not ok" lines, having checked that the output is TAP
// version 13 with a plan for every case and one line a case, numbered in order.
std::vector<int> not_ok_lines(const std::string &output)
{
    std::vector<std::string> lines;
    // Each round moves `at` past one line end, so output that ends with a line end adds no empty
    // last line. Text left without a line end is a failure, not a line.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find(setup.line_end, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its end: " << output.substr(at);
            break;
        }
        lines.push_back(output.substr(at, end - at));
        at = end + setup.line_end.size();
    }
    std::vector<int> not_ok;
    // The two extra lines are the version and the plan. ADD_FAILURE does not leave the function,
    // so the return is what keeps the indexing below inside `lines`. The list returned is then
    // empty, but the test has already failed.
    if (lines.size() != static_cast<std::size_t>(CASE_COUNT) + 2) {
        ADD_FAILURE() << lines.size() << " lines:\n" << output;
        return not_ok;
    }
    EXPECT_EQ(lines[0], "TAP version 13");
    EXPECT_EQ(lines[1], "1.." + std::to_string(CASE_COUNT));
    for (int number = 1; number <= CASE_COUNT; ++number) {
        // The result of case 1 is lines[2], after the version and the plan.
        const std::string &result = lines[static_cast<std::size_t>(number) + 1];
        const std::string ok = "ok " + std::to_string(number) + " - ";
        // rfind from position 0 can match only at the start, which makes it a prefix test. The " -
        // " after the number keeps "ok 1" from matching "ok 12 - ".
        if (result.rfind("not " + ok, 0) == 0) {
            not_ok.push_back(number);
        } else {
            EXPECT_EQ(result.rfind(ok, 0), 0U) << result;
        }
    }
    return not_ok;
}

// The numbers of the cases for which a rule holds.
std::vector<int> cases_where(const std::function<bool(const Case &)> &rule)
{
    // Numbers come out ascending, as in not_ok_lines(), so the two vectors can be compared
    // directly.
    std::vector<int> numbers;
    for (int number = 1; number <= CASE_COUNT; ++number) {
        if (rule(CASES[number - 1])) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// True where the expected UTF-16 holds a surrogate pair, as U+10000 does with D800 DC00. A case
// without units counts as having none.
bool has_surrogate(const Case &c)
{
    for (const char16_t unit : c.units.value_or(u"")) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

Outcome run_conformance(const std::string &program, const Surroundings &surroundings,
                        const std::vector<std::string> &variables = {})
{
    const Outcome outcome =
        run_child(command_for(program), with_passed_environment(surroundings, variables));
    // These are EXPECTs because gtest's ASSERT macros need a function returning void. A timeout or
    // a death by signal fails the test here, and the caller still gets the outcome to check.
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    return outcome;
}

// One way for the fake platform to decode, paired with the cases whose result it should turn
// wrong. The two must agree exactly, since the test compares whole lists.
struct Leniency {
    const char *name; // FAKE_RULE, as tests/fake_decoder.cpp reads it
    std::function<bool(const Case &)> reaches;
};

// "faithful" reaches no case and so expects a clean run. A case without units is one that must be
// refused, so accepting everything fails just those, and refusing everything fails just the ones
// with units.
const Leniency LENIENCIES[] = {
    {"faithful", [](const Case &) { return false; }},
    {"accepts_everything", [](const Case &c) { return !c.units; }},
    {"refuses_everything", [](const Case &c) { return c.units.has_value(); }},
    {"surrogates", [](const Case &c) { return c.group == conformance::SURROGATE; }},
    {"overlong", [](const Case &c) { return c.group == conformance::OVERLONG; }},
    {"supplementary_as_one_unit", has_surrogate},
};

class ConformanceOnFakePlatform : public testing::TestWithParam<Leniency> {};

// Comparing for equality catches both a leniency that the survey misses and a case that it reports
// wrongly.
TEST_P(ConformanceOnFakePlatform, NotOkExactlyWhereTheLeniencyReaches)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const std::vector<int> reached = cases_where(GetParam().reaches);

    const Outcome outcome =
        run_conformance(setup.conformance_fake, {}, {std::string("FAKE_RULE=") + GetParam().name});

    EXPECT_EQ(not_ok_lines(outcome.output), reached);
    EXPECT_EQ(outcome.exit_status, reached.empty() ? 0 : 1);
    EXPECT_EQ(outcome.error, "");
}

// gtest builds the test names from `name`, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Leniencies, ConformanceOnFakePlatform, testing::ValuesIn(LENIENCIES),
                         NameOfCase());

TEST(Conformance, EveryCaseIsAsUnicodeRequiresOnThisPlatform)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";

    const Outcome outcome = run_conformance(setup.conformance, {});

    EXPECT_EQ(not_ok_lines(outcome.output), std::vector<int>{});
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.error, "");
}

TEST(Conformance, ReportsACaseByItsGroupAndBytes)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";

    const Outcome outcome = run_conformance(setup.conformance_fake, {}, {"FAKE_RULE=overlong"});

    // C0 80, the first overlong case, as the faithful platform refuses it and this one does not.
    const int number = cases_where([](const Case &c) { return c.bytes == "\xC0\x80"; }).at(0);
    // The case's number is looked up by its bytes, so the expected line stays right when cases are
    // added or reordered.
    EXPECT_NE(
        outcome.output.find(line("not ok " + std::to_string(number) +
                                 " - overlong: C0 80 accepted as 1 unit; Unicode: ill-formed")),
        std::string::npos)
        << outcome.output;
}

// glibc reads converter configuration from GCONV_PATH: tests/lenient-gconv makes
// UTF-8 mean ISO-8859-1, which takes every byte.
TEST(Conformance, LenientConverterConfigurationGivesNotOkAndTheProbeSaysNg)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.probe.empty()) << "no --probe given";
    ASSERT_FALSE(setup.lenient_gconv.empty()) << "no --lenient-gconv given";
    const std::vector<std::string> lenient = {"GCONV_PATH=" + setup.lenient_gconv};

    const Outcome survey = run_conformance(setup.conformance, {}, lenient);
    // The probe gets the same converter configuration as the survey, so both verdicts are about
    // the same decoder.
    const Outcome probe = run_child(command_for(setup.probe), with_passed_environment({}, lenient));

    EXPECT_FALSE(not_ok_lines(survey.output).empty());
    EXPECT_EQ(survey.exit_status, 1);
    EXPECT_EQ(probe.output, line("NG"));
    // The probe returns -1, but a POSIX parent sees only the low eight bits, 255, so the expected
    // value goes through seen_status().
    EXPECT_EQ(probe.exit_status, seen_status(-1));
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

// One run must pass and one must fail, since a program that always ended with the same status
// would satisfy either check alone. run_conformance() also checks that the lost output did not end
// the process by a signal, such as SIGPIPE.
TEST_P(ConformanceWithoutOutput, ExitsByItsVerdictAlone)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    surroundings.output = GetParam().output;

    const Outcome passing = run_conformance(setup.conformance, surroundings);
    const Outcome failing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=surrogates"});

    EXPECT_EQ(passing.exit_status, 0);
    EXPECT_EQ(passing.error, "");
    EXPECT_EQ(failing.exit_status, 1);
    EXPECT_EQ(failing.error, "");
}

INSTANTIATE_TEST_SUITE_P(LostOutput, ConformanceWithoutOutput, testing::ValuesIn(SURROUNDINGS),
                         NameOfCase());

} // namespace
