// The survey as a whole process: against fake platforms, each lenient in a way
// a real one is; against the platform itself; and in the surroundings that
// matter for a program that writes many lines.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "conformance_cases.h"
#include "conformance_lines.h"
#include "driver.h"
#include "reach.h"

namespace {

const int LINE_COUNT = line_count();

// Built with AddressSanitizer, as the programs then are too (GCC says so one
// way, Clang another).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// One test line of the survey's TAP, and the YAML diagnostic under it.
struct Result {
    bool ok = false;
    std::string description; // after "ok N - "
    std::vector<std::string> diagnostic;
};

// The output's lines, without their ends.
std::vector<std::string> lines_of(const std::string &output)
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
    return lines;
}

// The results, having checked that the output is TAP version 13 with a plan
// for every case and family, comments naming the survey's version, the
// platform and the seed, one line a case or family, numbered in order, a YAML
// block under each "not ok" line and no other, and a closing comment.
std::vector<Result> results_of(const std::string &output, bool whole = true)
{
    const std::vector<std::string> lines = lines_of(output);
    std::vector<Result> results;
    if (lines.size() < 2) {
        ADD_FAILURE() << "no version and plan:\n" << output;
        return results;
    }
    EXPECT_EQ(lines[0], "TAP version 13");
    EXPECT_EQ(lines[1], "1.." + std::to_string(LINE_COUNT));
    EXPECT_EQ(lines.at(2), "# strict-utf8-conformance " STRICT_UTF8_PROBE_VERSION);
    EXPECT_EQ(lines.at(3).rfind("# platform: ", 0), 0U) << lines[3];
    EXPECT_EQ(lines.at(4).rfind("# seed: ", 0), 0U) << lines[4];
    for (std::size_t n = 5; n < lines.size(); ++n) {
        const std::string &text = lines[n];
        if (text.rfind("# ", 0) == 0 || text.rfind("Bail out! ", 0) == 0) {
            EXPECT_EQ(n + 1, lines.size()) << "a last line before the last: " << text;
            EXPECT_EQ(text.rfind("Bail out! ", 0) == 0, !whole) << text;
            break;
        }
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
    if (whole) {
        EXPECT_EQ(results.size(), static_cast<std::size_t>(LINE_COUNT)) << output;
    }
    return results;
}

// The comment that closes the report: how many lines are not ok, and whether
// the platform answered at all.
std::string closing_comment(const std::string &output)
{
    const std::vector<std::string> lines = lines_of(output);
    return lines.empty() ? "" : lines.back();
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

// The faithful fake's report: the one the fixture wrote (--faithful-output),
// else asked once a process.
const std::string &faithful_output()
{
    static const std::string output = [] {
        if (setup.faithful_output.empty()) {
            return run_fake("faithful").output;
        }
        std::ifstream file(setup.faithful_output, std::ios::binary);
        if (!file) {
            ADD_FAILURE() << "no faithful report at " << setup.faithful_output;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }();
    return output;
}

const std::vector<Result> &faithful_results()
{
    static const std::vector<Result> results = results_of(faithful_output());
    return results;
}

// Which line catches a kind of fault: one the rule's reach takes in, or the
// one the survey ends on where it reads into the unreadable page.
struct Catch {
    const char *rule;
    std::string line; // the case or family, by what its line says after the number
};

const std::string EVERY_PAIR = "every value of each dimension of a call, and every pair of them";
const std::string ACROSS_POWERS = "across every power of two from 1 KiB to 16 MiB";
const std::string ACROSS_4K = "across every multiple of 4 KiB up to 64 KiB";
const std::string EACH_LARGE_SIZE =
    "each size past 64 KiB and past 1 MiB in each length form, ending each way";
// The first named case of 4 KiB or more, which is asked at the page end too.
const std::string LONG_TEXT_4097 =
    "long text: 41 41 41 41 41 41 41 41 ... 41 41 41 41 41 41 41 80 (4097 bytes)";

const Catch CATCHES[] = {
    {"lead_length_from_high_nibble", "every lead byte C0..FF before one to three more bytes"},
    {"nibble_table_wrong_entry", "every sequence of one and two bytes"},
    {"modified_utf8_bulk_from_64", EVERY_PAIR},
    {"minus_one_cesu_pair", EVERY_PAIR},
    {"simd_surrogate_table_short", EVERY_PAIR},
    {"past_maximum_equal_90_minus_one", EVERY_PAIR},
    // F5 80 80 80 41, copied to end at the page, starts 3 bytes past a multiple of 8.
    {"odd_head_lead_from_nibble", "every lead byte C0..FF before one to three more bytes"},
    // Texts past 64 KiB, some cut short by their end, in each length form, converted
    // at odd output offsets.
    {"final_flush_replaces_cut_short_above_64k", EACH_LARGE_SIZE},
    {"big_conversion_writes_before_odd_output", EACH_LARGE_SIZE},
    {"minus_one_cut_at_64k", EACH_LARGE_SIZE},
    {"minus_one_structure_only", EVERY_PAIR},
    {"minus_one_no_four_byte", EVERY_PAIR},
    {"minus_one_validates_block_after_zero", EVERY_PAIR},
    {"pieces_8k_forget_restricted", ACROSS_POWERS},
    {"pieces_64k_on_one_unit_a_byte", ACROSS_POWERS},
    {"windows_8mib", ACROSS_POWERS},
    {"prologue_32_structure_only", "each ill-formed kind at every address residue"},
    {"page_end_no_four_byte", "every scalar value, shifted by 0 to 3 bytes"},
    {"tail_load_16_no_page_check", "well-formed: 00"},
    {"word_lane_wrong_from_1k", EVERY_PAIR},
    {"chunked_writer_room_once_a_block", ACROSS_POWERS},
    {"unmasked_last_store", EVERY_PAIR},
    {"aligned_store_below_output", EVERY_PAIR},
    {"misaligned_output_old_writer", EVERY_PAIR},
    {"trusts_last_measure", EVERY_PAIR},
    {"converting_decoder_keeps_cut_short", EVERY_PAIR},
    {"first_call_of_thread_structure_only", EVERY_PAIR},
    {"flags_from_first_call", EVERY_PAIR},
    {"one_last_error_for_process", EVERY_PAIR},
    {"trusts_thread_last_measure", EVERY_PAIR},
    {"thread_first_conversion_lenient", EVERY_PAIR},
    {"reads_word_before_unaligned_start", EVERY_PAIR},
    {"long_input_last_block_read_whole", LONG_TEXT_4097},
    {"long_input_sentinel", LONG_TEXT_4097},
    {"output_half_past_32_store_early", EVERY_PAIR},
    {"lanes_crossed_after_multibyte", EVERY_PAIR},
    {"straddling_48k_unchecked", ACROSS_4K},
    {"terminated_straddling_64k_unchecked", ACROSS_4K},
    {"lenient_after_lenient_conversion", EVERY_PAIR},
    {"capacity_rounded_up_wraps", EVERY_PAIR},
    {"negative_capacity_unbounded", EVERY_PAIR},
    {"zero_capacity_with_output_converts", EVERY_PAIR},
    {"zero_length_as_minus_one", EVERY_PAIR},
    {"sentinel_over_last_byte",
     "long text: 41 41 41 41 41 41 41 41 ... 41 41 41 41 41 41 41 80 (65 bytes)"},
    {"over_read_past_64k", "past every power of two from 8 KiB to 4 MiB"},
    {"minus_one_over_read_roomy", "every byte alone and beside text"},
    {"over_read_when_short", "buffer too small: E3 81 82 E3 81 84, into 1 unit"},
    {"never_byte_past_terminator", "terminator: 00 (length -1)"},
    {"converter_cached_by_flags", EVERY_PAIR},
    {"pooled_decoder_state", EVERY_PAIR},
    {"pair_low_first_late_in_line", EVERY_PAIR},
    {"strict_encoding_unknown", "well-formed UTF-16: 0000"},
    {"encodes_surrogates", "lone high surrogate: D800"},
    {"encodes_reversed_pair", "reversed pair: DC00 D800"},
    {"drops_high_at_length_end", "partner past the length: D800, not read: DC00"},
    {"encodes_half_character_when_short", "buffer too small: 3042 3044, into 5 bytes"},
    {"pairs_high_with_unit_past_length", "lone high surrogate: D800"},
    {"encodes_surrogates_from_64k", "across every power of two from 1 KiB to 16 MiB of UTF-16"},
    {"encoder_shares_decoder_thread_state",
     "every value of each dimension of a call of UTF-16, and every pair of them"},
    {"pieces_1000_drop_cut_short", "across edges of pieces of 1000 bytes, 10^4 to 10^7, 3 times "
                                   "2^8 to 2^20 and 2^12 to 2^16 less 16"},
};

// The row of CATCHES that names a rule, or none.
const Catch *catch_of(const std::string &rule)
{
    const auto *found = std::find_if(std::begin(CATCHES), std::end(CATCHES),
                                     [&](const Catch &c) { return rule == c.rule; });
    return found == std::end(CATCHES) ? nullptr : found;
}

class ConformanceOnFakePlatform : public testing::TestWithParam<Fault> {};

// Each rule of the fake is a fault some line must catch, and the lines that go
// not ok are exactly those whose inputs the fault reaches.
TEST_P(ConformanceOnFakePlatform, NotOkExactlyWhereTheFaultReaches)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    ASSERT_TRUE(GetParam().reach) << "no reach worked out for " << GetParam().name;
    const std::vector<int> reached = lines_reached(GetParam());
    const int ended_on = line_ended_on(GetParam());
    // A read into the unreadable page is caught too: the survey ends on it.
    if (std::string(GetParam().name) != "faithful") {
        EXPECT_TRUE(!reached.empty() || ended_on != 0) << "no line catches " << GetParam().name;
    }
    // The kind of fault it copies is caught by the line CATCHES names for it.
    if (const Catch *caught = catch_of(GetParam().name); caught != nullptr) {
        const int line = line_named(faithful_results(), caught->line);
        EXPECT_TRUE(std::find(reached.begin(), reached.end(), line) != reached.end() ||
                    ended_on == line)
            << GetParam().name << " is not caught by " << caught->line;
    }

    const Outcome outcome = run_fake(GetParam().name);
    const std::vector<Result> results = results_of(outcome.output, ended_on == 0);

    EXPECT_EQ(not_ok_numbers(results), reached);
    // Where they differ, an input of the line: the survey's first wrong one, or
    // the first the fault reaches.
    for (std::size_t n = 0; n < results.size(); ++n) {
        const int line = static_cast<int>(n) + 1;
        const bool worked_out = std::find(reached.begin(), reached.end(), line) != reached.end();
        if (results[n].ok == !worked_out) {
            continue;
        }
        if (worked_out) {
            ADD_FAILURE() << "line " << line << " (" << results[n].description
                          << ") is ok, and the fault reaches "
                          << first_input_reached(GetParam(), line);
        } else {
            const std::vector<std::string> &said = results[n].diagnostic;
            ADD_FAILURE() << "line " << line << " (" << results[n].description
                          << ") is not ok, which the fault reaches nowhere: "
                          << (said.size() > 2 ? said[2]
                              : said.empty()  ? ""
                                              : said[0]);
        }
    }
    // A read past an input into the unreadable page beside it ends the survey there.
    if (ended_on != 0) {
        EXPECT_EQ(results.size(), static_cast<std::size_t>(ended_on) - 1);
        EXPECT_EQ(closing_comment(outcome.output)
                      .rfind("Bail out! The platform read past an "
                             "input, into a page that cannot be read",
                             0),
                  0U)
            << closing_comment(outcome.output);
        EXPECT_EQ(outcome.exit_status, 1);
        return;
    }
    const std::string rule = GetParam().name;
    const std::string not_ok =
        std::to_string(reached.size()) + " of " + std::to_string(LINE_COUNT) + " lines not ok";
    const std::string not_answered = "; no call was answered: the platform could not be asked, ";
    const std::string encoding_unknown = "; strict encoding cannot be asked here: "
                                         "WideCharToMultiByte knows no WC_ERR_INVALID_CHARS, ";
    EXPECT_EQ(closing_comment(outcome.output),
              "# " + (reached.empty() ? "every line ok" : not_ok) +
                  (rule == "not_answered" ? not_answered + "error 1004 ERROR_INVALID_FLAGS"
                   : rule == "no_memory"  ? not_answered + "error 8 ERROR_NOT_ENOUGH_MEMORY"
                   : rule == "strict_encoding_unknown"
                       ? encoding_unknown + "error 1004 ERROR_INVALID_FLAGS"
                       : ""));
    // A platform without memory for a call gives no verdict: the survey is not whole.
    if (rule == "no_memory") {
        EXPECT_EQ(outcome.exit_status, 3);
        EXPECT_EQ(
            outcome.error.rfind("strict-utf8-conformance: the platform had no memory for ", 0), 0U)
            << outcome.error;
        EXPECT_NE(outcome.error.find(" calls (error 8 ERROR_NOT_ENOUGH_MEMORY): the survey could "
                                     "not run whole"),
                  std::string::npos)
            << outcome.error;
    } else if (rule == "not_answered") {
        // Nor one that answers no call at all.
        EXPECT_EQ(outcome.exit_status, 3);
        EXPECT_EQ(outcome.error, line("strict-utf8-conformance: no call was answered: the "
                                      "platform could not be asked: error 1004 "
                                      "(ERROR_INVALID_FLAGS)"));
    } else if (rule == "strict_encoding_unknown") {
        // Nor one that cannot be asked for strict encoding: that is half a survey.
        EXPECT_EQ(outcome.exit_status, 3);
        EXPECT_EQ(outcome.error, line("strict-utf8-conformance: strict encoding cannot be asked "
                                      "here: WideCharToMultiByte knows no WC_ERR_INVALID_CHARS "
                                      "(error 1004 ERROR_INVALID_FLAGS): the survey could not "
                                      "run whole"));
    } else {
        EXPECT_EQ(outcome.exit_status, reached.empty() ? 0 : 1);
        EXPECT_EQ(outcome.error, "");
    }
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

// The fake's list of rules is the one the reaches are worked out for: a rule
// without a reach would go unchecked, and a reach without a rule check nothing.
TEST(Conformance, EveryRuleOfTheFakeHasAReachAndEveryReachARule)
{
    for (const Fault &fault : faults()) {
        EXPECT_TRUE(fault.reach) << fault.name << ": a rule of the fake's without a reach";
        EXPECT_TRUE(fault.listed) << fault.name << ": a reach that names no rule of the fake's";
    }
}

// Each row of CATCHES is checked in the test of the rule it names: there must be one.
TEST(Conformance, EveryKindCaughtNamesARuleOfTheFake)
{
    for (const Catch &c : CATCHES) {
        EXPECT_NE(fault_named(c.rule), nullptr) << c.rule;
    }
}

// A rule the fake has not got is a test's mistake, which answering as the
// faithful rule would hide: the fake refuses it, by name, before the survey
// runs. The name must match a rule's whole.
TEST(Conformance, FakePlatformRefusesARuleItHasNot)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    for (const std::string rule : {"xyz", "surrogate", "surrogates_", "Faithful"}) {
        const Outcome outcome = run_fake(rule);

        EXPECT_EQ(outcome.exit_status, 125) << rule;
        EXPECT_EQ(outcome.output, "") << rule;
        EXPECT_EQ(outcome.error, line("fake platform: no rule '" + rule + "'"));
    }
}

// What no list of cases anticipates, the random texts are there for: a fault
// that the covering array's pairs miss and they reach, as only the long texts
// of every length form do besides.
TEST(ConformanceFamilies, RandomTextsReachWhatThePairsLeaveOut)
{
    const Fault *fault = fault_named("surrogates_after_64_multibyte");
    ASSERT_NE(fault, nullptr);
    const std::vector<Result> &faithful = faithful_results();
    EXPECT_EQ(
        lines_reached(*fault),
        (std::vector<int>{
            line_named(faithful, "random texts, seed " + std::to_string(conformance::DEFAULT_SEED)),
            line_named(faithful, "each size past 64 KiB and past 1 MiB in each length "
                                 "form, ending each way")}));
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
     {"measured: 1 unit", "capacity: 2 units", "converted: 1 unit, wrote 0000", REQUIRED_REFUSAL}},
    {"accepted_only_into_a_buffer",
     "converts_when_given_a_buffer",
     "non-shortest form: C0 80",
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "capacity: 2 units",
      "converted: 2 units, wrote 00C0 0080", REQUIRED_REFUSAL}},
    {"not_answered",
     "not_answered",
     "well-formed: C2 80",
     {"measured: not answered, error 1004 ERROR_INVALID_FLAGS",
      "capacity: 1 unit", "converted: not answered, error 1004 ERROR_INVALID_FLAGS",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"refused_well_formed",
     "refuses_everything",
     "well-formed: C2 80",
     {"measured: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "capacity: 1 unit",
      "converted: refused as ill-formed, error 1113 ERROR_NO_UNICODE_TRANSLATION",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"unit_not_written",
     "terminator_not_written",
     "terminator: 41 00 (length -1)",
     {"measured: 2 units", "capacity: 2 units",
      "converted: 2 units, wrote 0041 ----",
      "required: 2 units 0041 0000, nothing written past the capacity"}},
    {"written_past_the_capacity",
     "writes_past_capacity",
     "well-formed: C2 80",
     {"measured: 1 unit", "capacity: 1 unit",
      "converted: 1 unit, wrote 0080, and past the capacity 0000",
      "required: 1 unit 0080, nothing written past the capacity"}},
    {"half_a_pair",
     "half_pair_when_short",
     "buffer too small: 41 F0 90 80 80, into 2 units",
     {"measured: 3 units", "capacity: 2 units",
      "converted: 2 units, wrote 0041 D800",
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
    const std::vector<Result> &results = faithful_results();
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
    const int random_line = line_named(results, "random texts, seed 7");
    ASSERT_GT(random_line, 0);
    const Result &random = results[static_cast<std::size_t>(random_line) - 1];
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
    std::string first_line; // on standard output for status 0, else on standard error
    // Where Windows, which reads the command line in UTF-16, shows it otherwise.
    std::string first_line_on_windows = "";
};

const std::string USAGE = "usage: strict-utf8-conformance [--seed N]";
const std::string NOT_ASCII = ": not ASCII: the survey takes only the ASCII options --seed, "
                              "--help and --version, and a decimal seed";
const std::string SAID = "strict-utf8-conformance: ";

// clang-format off
const CommandLine COMMAND_LINES[] = {
    {"help", {"--help"}, 0, USAGE},
    {"version", {"--version"}, 0, "strict-utf8-conformance " STRICT_UTF8_PROBE_VERSION},
    {"help_with_more", {"--help", "--seed", "7"}, 2,
     "strict-utf8-conformance: --help takes no other argument"},
    {"seed_without_number", {"--seed"}, 2, "strict-utf8-conformance: --seed: the seed is missing"},
    {"seed_not_a_number", {"--seed", "x"}, 2,
     "strict-utf8-conformance: --seed x: the seed is a decimal number, written in the digits 0 to 9"},
    {"seed_in_hex", {"--seed", "0x10"}, 2,
     "strict-utf8-conformance: --seed 0x10: the seed is a decimal number, written in the digits 0 "
     "to 9"},
    {"seed_with_trailing_letters", {"--seed", "7x"}, 2,
     "strict-utf8-conformance: --seed 7x: the seed is a decimal number, written in the digits 0 to "
     "9"},
    {"seed_negative", {"--seed", "-1"}, 2,
     "strict-utf8-conformance: --seed -1: the seed is a decimal number, written in the digits 0 to "
     "9"},
    {"seed_too_large", {"--seed", "18446744073709551616"}, 2,
     "strict-utf8-conformance: --seed 18446744073709551616: the seed is at most "
     "18446744073709551615"},
    {"seed_in_one_word", {"--seed=7"}, 2,
     "strict-utf8-conformance: --seed=7: the seed is an argument of its own, as in --seed 7"},
    {"seed_twice", {"--seed", "7", "--seed", "8"}, 2,
     "strict-utf8-conformance: --seed is given twice"},
    {"short_help", {"-h"}, 2, "strict-utf8-conformance: -h: no such option (--help lists them)"},
    {"unknown_option", {"-v"}, 2, "strict-utf8-conformance: -v: no such option (--help lists them)"},
    {"operand", {"file"}, 2, "strict-utf8-conformance: file: the survey takes no operand"},
    // Letters past ASCII that look like ASCII ones, which an ANSI command line
    // on Windows maps to them: the survey must refuse them as typed, and name them.
    {"full_width_option", {"\uFF0D\uFF0D\uFF53\uFF45\uFF45\uFF44", "\uFF15"}, 2,
     SAID + "\\xEF\\xBC\\x8D\\xEF\\xBC\\x8D\\xEF\\xBD\\x93\\xEF\\xBD\\x85\\xEF\\xBD\\x85\\xEF\\xBD\\x84" + NOT_ASCII,
     SAID + "\\uFF0D\\uFF0D\\uFF53\\uFF45\\uFF45\\uFF44" + NOT_ASCII},
    {"unicode_hyphens", {"\u2010\u2010seed", "12"}, 2,
     SAID + "\\xE2\\x80\\x90\\xE2\\x80\\x90seed" + NOT_ASCII, SAID + "\\u2010\\u2010seed" + NOT_ASCII},
    {"full_width_digits", {"--seed", "\uFF11\uFF12"}, 2,
     SAID + "--seed \\xEF\\xBC\\x91\\xEF\\xBC\\x92" + NOT_ASCII, SAID + "--seed \\uFF11\\uFF12" + NOT_ASCII},
    {"latin_letter", {"--s\u00E9ed"}, 2, SAID + "--s\\xC3\\xA9ed" + NOT_ASCII,
     SAID + "--s\\u00E9ed" + NOT_ASCII},
    // What a message shows stays one line, and puts no control character on a terminal.
    {"newline_in_option", {"--seed\n--help"}, 2,
     "strict-utf8-conformance: --seed\\n--help: no such option (--help lists them)"},
    {"escape_in_operand", {"\x1B[2J\tx\\"}, 2,
     "strict-utf8-conformance: \\x1B[2J\\tx\\\\: the survey takes no operand"},
    {"escape_in_seed", {"--seed", "1\x1B[0m"}, 2,
     "strict-utf8-conformance: --seed 1\\x1B[0m: the seed is a decimal number, written in the "
     "digits 0 to 9"},
    {"too_long", {"--" + std::string(70, 'x')}, 2,
     SAID + "--" + std::string(62, 'x') + "...: longer than any option or seed"},
};
// clang-format on

class ConformanceCommandLine : public testing::TestWithParam<CommandLine> {};

// --seed N is its one option: --help prints the usage and --version the
// version; anything else is refused, saying why, with the usage.
TEST_P(ConformanceCommandLine, TakesTheSeedAloneAndSaysWhatIsWrongOtherwise)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    const CommandLine &command_line = GetParam();
    Surroundings surroundings;
    surroundings.arguments = command_line.arguments;

    const Outcome outcome = run_conformance(setup.conformance_fake, surroundings);

    EXPECT_EQ(outcome.exit_status, command_line.status);
    const std::vector<std::string> said =
        lines_of(command_line.status == 0 ? outcome.output : outcome.error);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], !setup.emulator.empty() && !command_line.first_line_on_windows.empty()
                           ? command_line.first_line_on_windows
                           : command_line.first_line);
    if (command_line.status != 0) {
        ASSERT_GE(said.size(), 2U);
        EXPECT_EQ(said[1], USAGE);
    }
    EXPECT_EQ(command_line.status == 0 ? outcome.error : outcome.output, "");
}

// What a user looks for in --help: the statuses, and where to read more.
TEST(Conformance, HelpListsTheExitStatusesAndNamesTheManualPage)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    surroundings.arguments = {"--help"};

    const std::string help = run_conformance(setup.conformance_fake, surroundings).output;

    // On Windows, where no manual page is installed, what the zip holds.
    const char *const more = setup.emulator.empty() ? "The manual page strict-utf8-conformance(1)"
                                                    : "README.txt, beside the program";
    for (const std::string &expected : std::vector<std::string>{
             "  0  every answer as Unicode requires, and the whole report written",
             "  1  an answer not as Unicode requires, or a read past an input or a write into",
             "     it (Bail out!)", "  2  a command line it does not take",
             "  3  the survey could not run whole (no call answered at all, calls not made",
             "     refused for its flag), or its report could not be written whole; a line",
             "lines 1 to " + std::to_string(conformance::DECODING_LINES) +
                 " decode UTF-8 (MultiByteToWideChar), lines " +
                 std::to_string(conformance::DECODING_LINES + 1) + " to " +
                 std::to_string(LINE_COUNT),
             std::string("encode UTF-16 (WideCharToMultiByte)."), std::string(more)}) {
        EXPECT_NE(help.find(expected), std::string::npos) << expected << "\n" << help;
    }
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
        (std::vector<std::string>{"measured: 2 units", "capacity: 1 unit",
                                  "converted: refused for lack of room, error 122 "
                                  "ERROR_INSUFFICIENT_BUFFER",
                                  "required: 1 unit 0080, nothing written past the capacity"}));
    EXPECT_EQ(survey.exit_status, 1);
    EXPECT_EQ(probe.output, line("NG"));
    EXPECT_EQ(probe.exit_status, seen_status(-1));
}

// tests/fixtures/broken-gconv makes UTF-8 an alias of a charset that does not exist: the
// platform cannot be asked at all. That is no refusal: the probe says NG and
// why, and the survey that no call was answered, and that it could not run whole.
TEST(Conformance, ConverterThatCannotBeOpenedIsNotAnsweredAndTheProbeSaysNg)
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
    EXPECT_EQ(closing_comment(survey.output),
              "# " + std::to_string(LINE_COUNT) + " of " + std::to_string(LINE_COUNT) +
                  " lines not ok; no call was answered: the platform could not be asked, error 87 "
                  "ERROR_INVALID_PARAMETER");
    EXPECT_EQ(survey.error, line("strict-utf8-conformance: no call was answered: the platform "
                                 "could not be asked: error 87 (ERROR_INVALID_PARAMETER)"));
    EXPECT_EQ(survey.exit_status, 3);
    EXPECT_EQ(probe.output, line("NG"));
    EXPECT_EQ(probe.error, line("strict-utf8-probe: the platform could not be asked: error 87 "
                                "(ERROR_INVALID_PARAMETER)"));
    EXPECT_EQ(probe.exit_status, seen_status(-1));
}

struct Surrounding {
    const char *name;
    Output output;
    const char *reason; // strerror's, after "could not be written whole: "
};

const char *const READER_GONE = "its reader went away (Broken pipe)";

// Where the report cannot be written whole, no verdict holds: status 3, and
// a line on standard error saying so, whatever the answers.
const Surrounding SURROUNDINGS[] = {
    {"stdout_closed", Output::closed, "Bad file descriptor"},
    {"stdout_read_only", Output::read_only_file, "Bad file descriptor"},
    {"stdout_full_device", Output::full_device, "No space left on device"},
    {"stdout_pipe_without_reader", Output::pipe_without_reader, READER_GONE},
    {"stdout_socket_without_peer", Output::socket_without_peer, READER_GONE},
    // The limit holds for standard error too, which the driver keeps in a file.
    {"stdout_over_file_size_limit", Output::file_over_size_limit, nullptr},
};

class ConformanceWithoutOutput : public testing::TestWithParam<Surrounding> {};

TEST_P(ConformanceWithoutOutput, SaysTheReportIsNotWholeAndExitsWithThree)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    if (GetParam().output == Output::file_over_size_limit && !setup.emulator.empty()) {
        GTEST_SKIP() << "a file-size limit is POSIX's alone, and fatal to Wine itself";
    }
    Surroundings surroundings;
    surroundings.output = GetParam().output;

    const Outcome real = run_conformance(setup.conformance, surroundings);
    const Outcome passing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=faithful"});
    const Outcome failing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=surrogates"});

    surroundings.arguments = {"--help"};
    const Outcome help = run_conformance(setup.conformance_fake, surroundings);
    surroundings.arguments = {"--version"};
    const Outcome version = run_conformance(setup.conformance_fake, surroundings);

    // Windows names the errors its own way, but for a reader that went away;
    // POSIX systems as glibc does.
    const std::string report = "strict-utf8-conformance: the report could not be written whole: ";
    for (const Outcome *outcome : {&real, &passing, &failing, &help, &version}) {
        const std::string said = outcome == &help ? "strict-utf8-conformance: the help could not "
                                                    "be written whole: "
                                 : outcome == &version ? "strict-utf8-conformance: the version "
                                                         "could not be written whole: "
                                                       : report;
        EXPECT_EQ(outcome->exit_status, 3);
        if (GetParam().reason == nullptr) {
            continue;
        }
        EXPECT_EQ(outcome->error.rfind(said, 0), 0U) << outcome->error;
        if (setup.emulator.empty() || GetParam().reason == READER_GONE) {
            EXPECT_EQ(outcome->error, line(said + GetParam().reason));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LostOutput, ConformanceWithoutOutput, testing::ValuesIn(SURROUNDINGS),
                         NameOfCase());

// Without the memory it needs, the survey says so and how much, rather than
// being refused by the kernel as it starts.
TEST(Conformance, SaysWhenItsMemoryCannotBeHad)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    if (!setup.emulator.empty() || SANITIZED) {
        GTEST_SKIP() << "an emulator, or a sanitizer's shadow memory, needs more than the limit";
    }
    Surroundings surroundings;
    surroundings.memory_limit = 16 * 1000 * 1024;

    const Outcome outcome = run_conformance(setup.conformance, surroundings);

    EXPECT_EQ(outcome.exit_status, 3);
    EXPECT_EQ(outcome.output, "");
    const std::string said = "strict-utf8-conformance: the survey's inputs and answers need ";
    EXPECT_EQ(outcome.error.rfind(said, 0), 0U) << outcome.error;
    EXPECT_NE(outcome.error.find(" MiB of memory beside the program's own, which could not be had" +
                                 setup.line_end),
              std::string::npos)
        << outcome.error;
}

// The address space, in KiB, under which the manual page says the survey runs
// whole: the figure after ".B ulimit \-v"; 0 where it says none.
unsigned long stated_address_space()
{
    std::ifstream file(STRICT_UTF8_PROBE_MANUAL_PAGE);
    std::stringstream read;
    read << file.rdbuf();
    const std::string page = read.str();
    const std::string before = ".B ulimit \\-v ";
    const std::size_t at = page.find(before);
    return at == std::string::npos ? 0 : std::stoul(page.substr(at + before.size()));
}

// What the manual page says the survey needs under a limit on its address
// space (ulimit -v), its threads' stacks included, is enough to run it whole.
// A limit on the size of files, as build farms set for their logs, leaves a
// survey that writes to a pipe whole: it writes no file of its own.
TEST(Conformance, RunsWholeUnderAFileSizeLimit)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    if (!setup.emulator.empty()) {
        GTEST_SKIP() << "a file-size limit is POSIX's alone, and fatal to Wine itself";
    }
    Surroundings surroundings;
    surroundings.no_file_growth = true;

    const Outcome outcome = run_conformance(setup.conformance, surroundings);

    EXPECT_EQ(closing_comment(outcome.output), "# every line ok") << outcome.error;
    EXPECT_EQ(outcome.exit_status, 0);
}

TEST(Conformance, RunsWholeWithinTheAddressSpaceItStates)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    if (!setup.emulator.empty() || SANITIZED) {
        GTEST_SKIP() << "an emulator, or a sanitizer's shadow memory, needs more than the limit";
    }
    Surroundings surroundings;
    surroundings.memory_limit = stated_address_space() * 1024;
    ASSERT_NE(surroundings.memory_limit, 0U) << "no figure in " << STRICT_UTF8_PROBE_MANUAL_PAGE;

    const Outcome outcome = run_conformance(setup.conformance, surroundings);

    EXPECT_EQ(closing_comment(outcome.output), "# every line ok") << outcome.error;
    EXPECT_EQ(outcome.exit_status, 0);
}

// A copy of a program that any user can run, for a child run as another user;
// removed with its folder as it goes.
class CopyForAnyUser {
public:
    explicit CopyForAnyUser(const std::string &program)
    {
        std::string folder = std::filesystem::temp_directory_path() / "survey-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            ADD_FAILURE() << "no folder for a copy";
            return;
        }
        folder_ = folder;
        path_ = folder_ / "strict-utf8-conformance";
        std::filesystem::copy_file(program, path_);
        using std::filesystem::perms;
        std::filesystem::permissions(folder_, perms::owner_all | perms::group_read |
                                                  perms::group_exec | perms::others_read |
                                                  perms::others_exec);
        std::filesystem::permissions(path_, perms::owner_all | perms::group_read |
                                                perms::group_exec | perms::others_read |
                                                perms::others_exec);
    }
    CopyForAnyUser(const CopyForAnyUser &) = delete;
    CopyForAnyUser &operator=(const CopyForAnyUser &) = delete;
    ~CopyForAnyUser()
    {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    std::string path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Where no thread can be had (RLIMIT_NPROC 1), the lines whose calls need one
// are not ok and say how many were not made, the closing comment never says
// every line is, and the survey did not run whole.
TEST(Conformance, CallsNotMadeForWantOfAThreadAreNoPass)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    if (!setup.emulator.empty()) {
        GTEST_SKIP() << "RLIMIT_NPROC is POSIX's alone";
    }
    const CopyForAnyUser survey(setup.conformance);
    Surroundings surroundings;
    surroundings.process_limit = 1;

    // LeakSanitizer's check as the program ends needs a thread of its own.
    const Outcome outcome =
        run_conformance(survey.path(), surroundings, {"ASAN_OPTIONS=detect_leaks=0"});

    const std::vector<Result> results = results_of(outcome.output);
    std::size_t not_made = 0;
    for (const int number : not_ok_numbers(results)) {
        const Result &result = results[static_cast<std::size_t>(number) - 1];
        const auto said = std::find_if(
            result.diagnostic.begin(), result.diagnostic.end(),
            [](const std::string &text) { return text.rfind("calls not made: ", 0) == 0; });
        ASSERT_NE(said, result.diagnostic.end()) << result.description;
        EXPECT_EQ(said->substr(said->find(", ")), ", for no thread could be had");
        not_made += std::stoul(said->substr(16));
    }
    EXPECT_GT(not_made, 0U) << outcome.output;
    EXPECT_EQ(closing_comment(outcome.output),
              "# " + std::to_string(not_ok_numbers(results).size()) + " of " +
                  std::to_string(LINE_COUNT) + " lines not ok; " + std::to_string(not_made) +
                  " calls not made: no thread could be had");
    EXPECT_EQ(outcome.error,
              line("strict-utf8-conformance: no thread could be had for " +
                   std::to_string(not_made) + " calls: the survey could not run whole"));
    EXPECT_EQ(outcome.exit_status, 3);
}

// RLIMIT_NPROC 3 leaves room for the survey's two threads at a time (the one
// that calls between, and a fresh one), though a thread just joined may count
// against it for a moment: the survey runs whole, and the same limit gives the
// same report every time.
TEST(Conformance, ALimitThatLeavesRoomForItsThreadsGivesAWholeReport)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    if (!setup.emulator.empty() || geteuid() != 0) {
        GTEST_SKIP() << "only root can give a child a user that has no other process";
    }
    const CopyForAnyUser survey(setup.conformance);
    Surroundings surroundings;
    surroundings.process_limit = 3;

    const Outcome first = run_conformance(survey.path(), surroundings);
    const Outcome second = run_conformance(survey.path(), surroundings);

    EXPECT_EQ(closing_comment(first.output), "# every line ok") << first.error;
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(second.exit_status, 0);
}

// Standard output a non-blocking pipe whose reader is slow, as some CI runners
// hand their children: the survey waits until it can write, and the report is whole.
TEST(Conformance, WaitsForASlowReaderOfANonBlockingPipe)
{
    ASSERT_FALSE(setup.conformance_fake.empty()) << "no --conformance-fake given";
    Surroundings surroundings;
    surroundings.output = Output::slow_non_blocking_pipe;

    const Outcome passing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=faithful"});
    const Outcome failing =
        run_conformance(setup.conformance_fake, surroundings, {"FAKE_RULE=accepts_everything"});

    EXPECT_EQ(passing.output, faithful_output());
    EXPECT_EQ(passing.exit_status, 0) << passing.error;
    EXPECT_EQ(failing.output, run_fake("accepts_everything").output);
    EXPECT_EQ(failing.exit_status, 1) << failing.error;
}

// Ctrl+C during the survey ends it with a failing status: by the signal on
// POSIX systems, and on Windows with STATUS_CONTROL_C_EXIT, whatever the console.
TEST(Conformance, AnInterruptedSurveyDoesNotExitZero)
{
    ASSERT_FALSE(setup.conformance.empty()) << "no --conformance given";
    Surroundings surroundings;
    surroundings.interrupted = true;

    const Outcome outcome =
        run_child(command_for(setup.conformance), with_passed_environment(surroundings));

    EXPECT_FALSE(outcome.timed_out);
    EXPECT_FALSE(outcome.exited && outcome.exit_status == 0) << outcome.output;
    if (!setup.emulator.empty()) {
        EXPECT_EQ(outcome.exit_status, seen_status(static_cast<int>(0xC000013A)));
    }
}

} // namespace
