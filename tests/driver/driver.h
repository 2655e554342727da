// What the process tests are given on their command line, after GoogleTest's own:
//   --probe=PATH             the probe
//   --fake=PATH              the probe built against tests/doubles/fake_answer.cpp
//   --conformance=PATH       the survey
//   --conformance-fake=PATH  the survey built against tests/doubles/fake_decoder.cpp
//   --lenient-gconv=DIR      glibc converter configuration that makes UTF-8 lenient
//   --broken-gconv=DIR       glibc converter configuration under which UTF-8 cannot be opened
//   --faithful-output=FILE   what the survey built against the fake writes under its faithful
//                            rule, written once for the tests that compare with it (default:
//                            they run it, once a process)
//   --known-faults=RULE      the fake rule (tests/doubles/fake_decoder.cpp) whose faults the
//                            platform is known to share (default: faithful, none)
//   --platform=TEXT          the survey's comment that names the platform (default: glibc's,
//                            or with an emulator, Windows')
//   --emulator=PATH          what runs them (wine, for the Windows build)
//   --pass-env=NAME          a variable of ours that every child gets too (the emulator's)
//   --line-end=crlf          the line end the programs write (default: LF)
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

struct Setup {
    std::string probe;
    std::string fake;
    std::string conformance;
    std::string conformance_fake;
    std::string lenient_gconv;
    std::string broken_gconv;
    std::string faithful_output;
    std::string known_faults = "faithful";
    std::string platform;
    std::vector<std::string> emulator;
    std::vector<std::string> passed_environment;
    std::string line_end = "\n";
};

extern Setup setup;

// The program, preceded by whatever runs it.
std::vector<std::string> command_for(const std::string &program);

// The surroundings with more variables, and the ones every child gets, added.
Surroundings with_passed_environment(Surroundings surroundings,
                                     const std::vector<std::string> &more_variables = {});

// A line as the programs write it.
std::string line(const std::string &text);

// How a POSIX parent sees the status a program returned from its entry function.
int seen_status(int returned);
