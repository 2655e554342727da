// The process tests' entry: their arguments (tests/driver/driver.h), then GoogleTest.
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Filled in by main before RUN_ALL_TESTS, so test bodies see the final values; code run during
// static initialisation sees the defaults.
Setup setup;

// Works on a copy of the emulator list. With "wine" there, "probe.exe" gives {"wine",
// "probe.exe"}; with no emulator, the program stands alone.
std::vector<std::string> command_for(const std::string &program)
{
    std::vector<std::string> command = setup.emulator;
    command.push_back(program);
    return command;
}

// Changes its own copy, not the caller's. Names are not checked for duplicates; the surroundings'
// own entries come first.
Surroundings with_passed_environment(Surroundings surroundings,
                                     const std::vector<std::string> &more_variables)
{
    std::vector<std::string> &environment = surroundings.environment;
    environment.insert(environment.end(), more_variables.begin(), more_variables.end());
    environment.insert(environment.end(), setup.passed_environment.begin(),
                       setup.passed_environment.end());
    return surroundings;
}

std::string line(const std::string &text)
{
    return text + setup.line_end;
}

// Only the low eight bits reach the parent: -1 is seen as 255 and 256 as 0.
int seen_status(int returned)
{
    return returned & 0xFF;
}

namespace {

// The "=" is part of the match, so "--conformance" does not take "--conformance-fake=x". Without a
// match, value is left alone.
bool take(const std::string &argument, const char *flag, std::string &value)
{
    const std::string prefix = std::string(flag) + "=";
    if (argument.rfind(prefix, 0) != 0) {
        return false;
    }
    value = argument.substr(prefix.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Removes GoogleTest's own flags from argv, which the loop would otherwise reject as unknown.
    testing::InitGoogleTest(&argc, argv);
    for (int n = 1; n < argc; ++n) {
        const std::string argument = argv[n];
        std::string value;
        if (take(argument, "--probe", value)) {
            setup.probe = value;
        } else if (take(argument, "--fake", value)) {
            setup.fake = value;
        } else if (take(argument, "--conformance", value)) {
            setup.conformance = value;
        } else if (take(argument, "--conformance-fake", value)) {
            setup.conformance_fake = value;
        } else if (take(argument, "--lenient-gconv", value)) {
            setup.lenient_gconv = value;
        } else if (take(argument, "--broken-gconv", value)) {
            setup.broken_gconv = value;
        } else if (take(argument, "--faithful-output", value)) {
            setup.faithful_output = value;
        } else if (take(argument, "--known-faults", value)) {
            setup.known_faults = value;
        } else if (take(argument, "--platform", value)) {
            setup.platform = value;
        } else if (take(argument, "--emulator", value)) {
            // Repeated flags add up in order, whereas a repeated path flag keeps the last value.
            setup.emulator.push_back(value);
        } else if (take(argument, "--pass-env", value)) {
            const char *passed = std::getenv(value.c_str());
            // An unset variable is left out, not passed on as empty.
            if (passed != nullptr) {
                setup.passed_environment.push_back(value + "=" + passed);
            }
        } else if (take(argument, "--line-end", value) && (value == "crlf" || value == "lf")) {
            // Any value but these two falls through to the error below.
            setup.line_end = value == "crlf" ? "\r\n" : "\n";
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[n]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
