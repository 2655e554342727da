// The probe as a whole process, in the surroundings a caller can give it; and
// its entry function linked against a test double of the platform function.
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "driver.h"

namespace {

struct Surrounding {
    const char *name;
    Surroundings surroundings;
};

const char *const SAMPLE_AS_TEXT = "\x82\xA0\x82\xA2\x82\xA4";

const Surrounding SURROUNDINGS[] = {
    {"bare", {}},
    {"arguments", {{"NG", "-1", "--help", "", SAMPLE_AS_TEXT, "-"}, {}}},
    {"japanese_shift_jis_locale",
     {{}, {"LANG=ja_JP.SJIS", "LC_ALL=ja_JP.SJIS", "LC_CTYPE=ja_JP.SJIS", "LANGUAGE=ja"}}},
    {"utf8_locale", {{}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}}},
    {"no_converter_modules", {{}, {"GCONV_PATH=/nonexistent"}}},
    {"assorted_variables", {{}, {"POSIXLY_CORRECT=1", "MALLOC_PERTURB_=165", "PATH=/nonexistent"}}},
    {"stdin_closed", {{}, {}, Input::closed}},
    {"stdin_with_data", {{}, {}, Input::pipe_with_data}},
    {"stdout_to_file", {{}, {}, Input::null_device, Output::regular_file}},
    {"stdout_closed", {{}, {}, Input::null_device, Output::closed}},
    {"stdout_read_only", {{}, {}, Input::null_device, Output::read_only_file}},
    {"stdout_full_device", {{}, {}, Input::null_device, Output::full_device}},
    {"stdout_pipe_without_reader", {{}, {}, Input::null_device, Output::pipe_without_reader}},
    {"stdout_socket_without_peer", {{}, {}, Input::null_device, Output::socket_without_peer}},
    {"stdout_over_file_size_limit", {{}, {}, Input::null_device, Output::file_over_size_limit}},
    {"stdout_full_non_blocking_pipe", {{}, {}, Input::null_device, Output::full_non_blocking_pipe}},
    {"stdout_terminal", {{}, {}, Input::null_device, Output::terminal}},
    {"stdout_hung_up_terminal", {{}, {}, Input::null_device, Output::hung_up_terminal}},
    {"everything_closed", {{}, {}, Input::closed, Output::closed}},
};

class Probe : public testing::TestWithParam<Surrounding> {};

TEST_P(Probe, RefusesTheSampleAndSaysOkOnly)
{
    ASSERT_FALSE(setup.probe.empty()) << "no --probe given";
    const Surroundings surroundings = with_passed_environment(GetParam().surroundings);

    const Outcome outcome = run_child(command_for(setup.probe), surroundings);

    ASSERT_FALSE(outcome.timed_out);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.output, output_accepts_writes(surroundings.output) ? line("OK") : "");
    EXPECT_EQ(outcome.error, "");
}

// The same surroundings with a platform that accepts the sample: each must be
// able to tell NG from OK, or a pass in it would mean nothing.
class ProbeOnLenientPlatform : public testing::TestWithParam<Surrounding> {};

TEST_P(ProbeOnLenientPlatform, SaysNgAndExitsWithMinusOne)
{
    ASSERT_FALSE(setup.fake.empty()) << "no --fake given";
    const Surroundings surroundings =
        with_passed_environment(GetParam().surroundings, {"FAKE_ANSWER=1"});

    const Outcome outcome = run_child(command_for(setup.fake), surroundings);

    ASSERT_FALSE(outcome.timed_out);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exit_status, seen_status(-1));
    EXPECT_EQ(outcome.output, output_accepts_writes(surroundings.output) ? line("NG") : "");
}

INSTANTIATE_TEST_SUITE_P(Surroundings, Probe, testing::ValuesIn(SURROUNDINGS), NameOfCase());
INSTANTIATE_TEST_SUITE_P(Surroundings, ProbeOnLenientPlatform, testing::ValuesIn(SURROUNDINGS),
                         NameOfCase());

struct FakeAnswer {
    const char *name;
    const char *answer;
    const char *error; // the last error a 0 leaves
    const char *word;
    int returned;
    const char *reason; // on standard error, after the fake's report of the request
};

// Only a refusal of the text is OK: any other 0 means the platform was not
// asked, which is NG, with the reason on standard error.
const FakeAnswer FAKE_ANSWERS[] = {
    {"refused", "0", "1113", "OK", 0, ""},
    {"one_unit", "1", "1113", "NG", -1, ""},
    {"seven_units", "7", "1113", "NG", -1, ""},
    {"largest", "2147483647", "1113", "NG", -1, ""},
    {"minus_one", "-1", "1113", "NG", -1, ""},
    {"most_negative", "-2147483648", "1113", "NG", -1, ""},
    {"not_asked_invalid_parameter", "0", "87", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 87 (ERROR_INVALID_PARAMETER)"},
    {"not_asked_invalid_flags", "0", "1004", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 1004 (ERROR_INVALID_FLAGS)"},
    {"not_asked_not_enough_memory", "0", "8", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 8 (ERROR_NOT_ENOUGH_MEMORY)"},
    {"not_asked_for_lack_of_room", "0", "122", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 122 (ERROR_INSUFFICIENT_BUFFER)"},
    {"zero_without_a_reason", "0", "0", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 0"},
    {"zero_with_an_unknown_reason", "0", "4294967295", "NG", -1,
     "strict-utf8-probe: the platform could not be asked: error 4294967295"},
};

class ProbeOnFakePlatform : public testing::TestWithParam<FakeAnswer> {};

TEST_P(ProbeOnFakePlatform, AsksOnceAndSaysOkOnlyForARefusalOfTheText)
{
    ASSERT_FALSE(setup.fake.empty()) << "no --fake given";
    const FakeAnswer &fake = GetParam();
    const Surroundings surroundings = with_passed_environment(
        {}, {std::string("FAKE_ANSWER=") + fake.answer, std::string("FAKE_ERROR=") + fake.error});

    const Outcome outcome = run_child(command_for(setup.fake), surroundings);

    ASSERT_FALSE(outcome.timed_out);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    // The fake reports each request it gets on standard error.
    EXPECT_EQ(outcome.error,
              line("MultiByteToWideChar(65001, 8, 82 A0 82 A2 82 A4 00, -1, null, 0)") +
                  (*fake.reason == '\0' ? "" : line(fake.reason)));
    EXPECT_EQ(outcome.output, line(fake.word));
    EXPECT_EQ(outcome.exit_status, seen_status(fake.returned));
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeOnFakePlatform, testing::ValuesIn(FAKE_ANSWERS),
                         NameOfCase());

// A child that writes more than a pipe holds must not wait on its parent: the
// driver reads while it runs.
TEST(ProcessDriver, ReadsAllOfAChildThatWritesMoreThanAPipeHolds)
{
    const Outcome outcome = run_child({"/usr/bin/head", "-c", "300000", "/dev/zero"}, {});

    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.output, std::string(300000, '\0'));
}

} // namespace
