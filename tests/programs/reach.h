// Which of the survey's lines a fault of the fake platform reaches, worked out
// from the survey's own inputs (src/conformance_cases.h,
// src/conformance_families.h, src/conformance_encoding_cases.h and
// src/conformance_encoding_families.h, made here as the survey makes them)
// and what Unicode requires of each (src/well_formed_utf8.h,
// src/well_formed_utf16.h): never from the fake's code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conformance_encoding_cases.h"
#include "conformance_encoding_families.h"
#include "conformance_families.h"
#include "well_formed_utf8.h"

// The capacities a call converts into, in order.
struct Conversions {
    std::size_t items[conformance::MOST_ROOMS];
    std::size_t count = 0;
    const std::size_t *begin() const { return items; }
    const std::size_t *end() const { return items + count; }
};

// One call of an input as the survey asks it.
template <class Direction> struct AskedOf {
    const conformance::CallOf<Direction> &call;
    const conformance::InputOf<Direction> &input;
    const typename Direction::Reading &required;
    // What Unicode requires it converts to, where well-formed: UTF-16 units,
    // or encoding, UTF-8 bytes.
    const typename Direction::Required *units;
    Conversions conversions; // the capacities it is converted into
};
using Asked = AskedOf<conformance::Decoding>;
using EncodingAsked = AskedOf<conformance::Encoding>;

// Whether a fault makes any of an input's answers other than Unicode requires.
using Reaches = std::function<bool(const Asked &)>;

// What a fault does to the survey's calls. A fault that depends on the calls
// before keeps its own state: each Reach made starts from the first input.
struct Reach {
    Reaches answers;
    // Where the fault reads past an input into the unreadable page beside it,
    // which ends the survey; none where it never does.
    Reaches reads_unreadable = nullptr;
    // The same, for the calls of encoding, named cases and families: none
    // for a fault of decoding alone.
    std::function<bool(const EncodingAsked &)> encodes = nullptr;
    std::function<bool(const EncodingAsked &)> encoding_reads_unreadable = nullptr;
};

struct Fault {
    const char *name; // FAKE_RULE: a rule of tests/doubles/fake_rules.h
    Reach (*reach)(); // makes its reach
    bool listed;      // false for a reach that names no rule of the fake's
};

// Every rule of the fake, in the order it lists them, with its reach.
const std::vector<Fault> &faults();
const Fault *fault_named(const std::string &name);

// The survey's line numbers, from 1, that a fault reaches, with the default seed;
// up to the line it ends on, where it reads into an unreadable page.
std::vector<int> lines_reached(const Fault &fault);
// That line, or 0.
int line_ended_on(const Fault &fault);
// The first input of a line that the fault reaches, as the survey names it
// ("input N: BYTES"); "" where it reaches none there. Named cases have none.
std::string first_input_reached(const Fault &fault, int line);

// The survey's line count: named cases, then families.
int line_count();
