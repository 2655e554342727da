// How strict-utf8-conformance asks the platform about an input: the calls it
// makes, in order, and which of them it judges. The survey makes them; the
// tests that work out what a fault reaches replay the same steps.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "conformance_direction.h"
#include "well_formed_utf8.h"

namespace conformance {

// One input: bytes (or, encoding, UTF-16 units) in the arena, given with their
// length or, to_terminator, with a negative length (size then counts the zero).
template <class Direction> struct InputOf {
    const typename Direction::Given *bytes;
    std::size_t size;
    bool to_terminator = false;
    int negative_length = -1; // the length given where to_terminator: Windows reads any as -1
};
using Input = InputOf<Decoding>;

// What Unicode requires of an input; what it converts to, where `required`
// has room for that.
template <class Direction>
typename Direction::Reading required_of(const InputOf<Direction> &input,
                                        typename Direction::Required *required = nullptr)
{
    return Direction::read(input.bytes, input.size, required);
}

// The length argument a call gives for an input.
template <class Direction> constexpr int length_argument(const InputOf<Direction> &input)
{
    return input.to_terminator ? input.negative_length : static_cast<int>(input.size);
}

// The room a judged call gives: none (it measures), or a capacity named by how
// it stands to what the input needs (exact: the units Unicode requires, or
// where the bytes are ill-formed, one unit a byte, the most any conversion of
// them can need).
enum class Room : unsigned char {
    measure,
    exact,
    by_turns, // one less, or 1, 17 or 4096 more, by the call's variant
    one,
    one_less,
    two_less,
    three_less,
    more_1,
    more_17,
    more_4096,
    one_a_byte,
    huge,    // 2^30 units, far past any input: the buffer holds what may be written
    int_max, // INT_MAX units, likewise, where the address space holds them
    given,   // the call's own capacity (a named case's, too small)
    // Given an output: capacity 0, which measures and writes nothing there; and
    // negative capacities, which are refused as invalid.
    measure_with_output,
    minus_one,
    int_min,
};

// How a capacity of -1 or INT_MIN is kept beside the others: past INT_MAX, which
// no other capacity is, and read as the int the call gives.
inline constexpr std::size_t MINUS_ONE_CAPACITY = 0xFFFFFFFFU;
inline constexpr std::size_t INT_MIN_CAPACITY = 0x80000000U;

constexpr bool negative_capacity(std::size_t capacity)
{
    return capacity > static_cast<std::size_t>(INT_MAX);
}

// Whether a judged call of this room is given an output.
constexpr bool given_an_output(Room room, std::size_t capacity)
{
    return capacity != 0 || room == Room::measure_with_output;
}

inline constexpr std::size_t HUGE_CAPACITY = std::size_t{1} << 30U;
inline constexpr std::size_t ROOMY = 4096; // "far larger" than a capacity needs

// The call history the judged calls meet: what is asked just before them
// (said_of says what each asks), on which thread (the survey's; a fresh one,
// whose first calls these are; or the survey's, with another thread's call
// between each judged call and the read of its last error).
enum class Before : unsigned char {
    nothing,
    other_bytes_measured,
    cut_short_converted,
    lenient_flags,
    cut_short_measured,
    other_code_page,
    cut_short_on_ended_thread,
    other_direction_lenient,
};
enum class Thread : unsigned char { survey, fresh, interleaved };

// What a history asks, as a report says it after "right after".
template <class Direction> constexpr std::string_view said_of(Before before)
{
    constexpr bool encoding = Direction::MOST_PER_GIVEN > 1;
    switch (before) {
    case Before::nothing:
        return "";
    case Before::other_bytes_measured: // before each room
        return "a measure of as many letters at its address";
    case Before::cut_short_converted:
        return encoding ? "a conversion of D800" : "a conversion of C2";
    case Before::lenient_flags:
        return encoding ? "a conversion of its units with flags 0"
                        : "a conversion of its bytes with flags 0";
    case Before::cut_short_measured:
        return encoding ? "a call on D83D" : "a call on E3 81";
    case Before::other_code_page:
        return "a conversion of its bytes from Latin-1 with the same flags";
    case Before::cut_short_on_ended_thread:
        return encoding ? "a conversion of D800 on another thread, which ended"
                        : "a conversion of C2 on another thread, which ended";
    case Before::other_direction_lenient:
        return encoding ? "a decoding of E3 81 with flags 0" : "an encoding of D83D with flags 0";
    }
    return "";
}

constexpr std::string_view said_of(Thread thread)
{
    switch (thread) {
    case Thread::survey:
        return "";
    case Thread::fresh:
        return "on a fresh thread";
    case Thread::interleaved:
        return "another thread calling before its last error was read";
    }
    return "";
}

inline constexpr std::size_t MOST_ROOMS = 3;
// A call of the covering array names its value of each dimension
// (src/conformance_dimensions.h).
inline constexpr std::size_t DIMENSIONS = 8;

// One input asked one way: what comes before, then each room in turn.
template <class Direction> struct CallOf {
    InputOf<Direction> input;
    Room rooms[MOST_ROOMS] = {Room::measure};
    std::size_t room_count = 1;
    Before before = Before::nothing;
    Thread thread = Thread::survey;
    std::size_t output_offset = 0; // units past an address aligned to 64 bytes
    std::size_t variant = 0;       // which turn Room::by_turns takes
    std::size_t given = 0;         // Room::given's capacity
    // What Unicode requires of it, where that is known as it is made (a
    // measure alone, then: the units are not made); else the recogniser says.
    const typename Direction::Reading *known = nullptr;
    // Its values, where a row of the covering array made it.
    const std::uint16_t *dimensions =
        nullptr; // its values, where a row of the covering array made it
    // The page after its last byte, or before its first, cannot be read.
    bool ends_before_unreadable = false;
    bool starts_after_unreadable = false;
    // It lies in memory the platform can read but not write.
    bool read_only = false;
};
using Call = CallOf<Decoding>;

// The most units a call's output may lie past an address aligned to 64
// bytes: anywhere in a cache line.
inline constexpr std::size_t MOST_OUTPUT_OFFSET = 31;
// The longest input a call of Before::other_bytes_measured may have, in what
// a call is given.
inline constexpr std::size_t MOST_MEASURED_AS_LETTERS = 64 * 1024 + 64;
// The room of the conversion with flags 0 that Before::lenient_flags makes.
inline constexpr std::size_t LENIENT_ROOM = 8192;

template <class Direction> bool asked_in_full(const InputOf<Direction> &input);

// The capacity a room gives an input, given what Unicode requires of it.
template <class Direction>
std::size_t capacity_of(Room room, const InputOf<Direction> &input,
                        const typename Direction::Reading &required, std::size_t variant,
                        std::size_t given = 0)
{
    const std::size_t one_a_given = input.size * Direction::MOST_PER_GIVEN;
    const std::size_t exact = required.well_formed ? Direction::count(required) : one_a_given;
    switch (room) {
    case Room::measure:
        return 0;
    case Room::exact:
        return exact;
    case Room::by_turns:
        // Well-formed: one unit less, or 1, 17 or 4096 more, by turns.
        // Ill-formed: one unit, or half its bytes, or 4096 more.
        if (required.well_formed) {
            const std::size_t more[] = {1, 1, 17, ROOMY};
            return variant % 4 == 0 && exact > 1 ? exact - 1 : exact + more[variant % 4];
        }
        return variant % 3 == 2 || input.size < 2 ? exact + ROOMY
               : variant % 3 == 0                 ? 1
                                                  : input.size / 2;
    case Room::one:
        return 1;
    case Room::one_less:
        return exact > 1 ? exact - 1 : exact + 1;
    case Room::two_less:
        return exact > 2 ? exact - 2 : exact + 2;
    case Room::three_less:
        return exact > 3 ? exact - 3 : exact + 3;
    case Room::more_1:
        return exact + 1;
    case Room::more_17:
        return exact + 17;
    case Room::more_4096:
        return exact + ROOMY;
    case Room::one_a_byte:
        return one_a_given;
    case Room::huge:
        return HUGE_CAPACITY;
    case Room::int_max:
        // A 32-bit process cannot hold INT_MAX units past any output: there
        // the most it can, 2^30.
        return sizeof(void *) >= 8 ? INT_MAX : HUGE_CAPACITY;
    case Room::given:
        return given;
    case Room::measure_with_output:
        return 0;
    case Room::minus_one:
        return MINUS_ONE_CAPACITY;
    case Room::int_min:
        return INT_MIN_CAPACITY;
    }
    return exact;
}

inline constexpr unsigned UTF_8 = 65001; // CP_UTF8
// The code page that Before::other_code_page converts from, ISO 8859-1.
inline constexpr unsigned LATIN_1 = 28591;
inline constexpr std::size_t NOT_JUDGED = ~std::size_t{0};

// One call of the platform's function, as a call's steps make it.
template <class Direction> struct StepOf {
    const typename Direction::Given *bytes;
    std::size_t size; // what the platform reads
    int length;
    std::uint32_t flags;
    std::size_t capacity;
    bool as_letters = false;       // the bytes read as as many letters ('A') for this call
    bool other_thread = false;     // made on another thread, before the judged call's error is read
    std::size_t room = NOT_JUDGED; // the room it answers, where judged
    unsigned code_page = UTF_8;
    bool with_output = false;  // given an output, whatever its capacity
    bool ended_thread = false; // made on a fresh thread that ends before the call's own
    // A call of the other direction's function, with flags 0, on its CUT_SHORT.
    bool other_direction = false;
};
using Step = StepOf<Decoding>;

// A call's steps in order: what comes before, then each room, each followed
// where the call says so by another thread's call.
template <class Direction, class Visit>
void for_each_step(const CallOf<Direction> &call, const typename Direction::Reading &required,
                   Visit visit)
{
    constexpr std::uint32_t strict = Direction::STRICT_FLAGS;
    const InputOf<Direction> &input = call.input;
    const int length = length_argument(input);
    const auto *const cut_short = Direction::CUT_SHORT;
    const auto *const converted = Direction::CUT_SHORT_CONVERTED;
    switch (call.before) {
    case Before::nothing:
    case Before::other_bytes_measured: // before each room, below
        break;
    case Before::cut_short_converted:
        visit(
            StepOf<Direction>{converted, std::size(Direction::CUT_SHORT_CONVERTED), 1, strict, 4});
        break;
    case Before::lenient_flags:
        // Room for what flags 0 make of every unit, up to LENIENT_ROOM.
        visit(StepOf<Direction>{input.bytes, input.size, length, 0,
                                std::min(input.size * Direction::MOST_PER_GIVEN, LENIENT_ROOM)});
        break;
    case Before::cut_short_measured:
        visit(StepOf<Direction>{cut_short, std::size(Direction::CUT_SHORT),
                                static_cast<int>(std::size(Direction::CUT_SHORT)), strict, 0});
        break;
    case Before::other_code_page: {
        StepOf<Direction> latin_1{input.bytes, input.size, length, strict,
                                  std::min(input.size, LENIENT_ROOM)};
        latin_1.code_page = LATIN_1;
        visit(latin_1);
        break;
    }
    case Before::cut_short_on_ended_thread: {
        StepOf<Direction> elsewhere{converted, std::size(Direction::CUT_SHORT_CONVERTED), 1, strict,
                                    4};
        elsewhere.ended_thread = true;
        visit(elsewhere);
        break;
    }
    case Before::other_direction_lenient: {
        StepOf<Direction> other_way{nullptr, 0, 0, 0, 0};
        other_way.other_direction = true;
        visit(other_way);
        break;
    }
    }
    const auto *const other = Direction::OTHER_THREAD;
    for (std::size_t n = 0; n < call.room_count; ++n) {
        // Other bytes at the same address, of the same length, just before each
        // judged call: a converter that trusts what it measured there is seen.
        if (call.before == Before::other_bytes_measured) {
            visit(StepOf<Direction>{input.bytes, input.size, length, strict, 0, true});
        }
        StepOf<Direction> step{
            input.bytes, input.size, length, strict,
            capacity_of(call.rooms[n], input, required, call.variant, call.given)};
        step.room = n;
        step.with_output = given_an_output(call.rooms[n], step.capacity);
        visit(step);
        if (call.thread == Thread::interleaved) {
            StepOf<Direction> between{other, 0, 0, strict, 0};
            between.other_thread = true;
            visit(between);
        }
    }
}

// Where each input is asked again, copied so that its last byte is the last
// before a page that cannot be read: memory written through one view and given
// to the platform through another, which it can read but not write.
struct PageEnd {
    unsigned char *writable;
    const unsigned char *read_only;
    std::size_t size; // the bytes before the unreadable page

    // The input, copied to end at the page.
    template <class Direction> InputOf<Direction> copied(const InputOf<Direction> &input) const
    {
        const std::size_t bytes = input.size * sizeof(typename Direction::Given);
        std::memcpy(writable + size - bytes, input.bytes, bytes);
        InputOf<Direction> copy = input;
        copy.bytes = reinterpret_cast<const typename Direction::Given *>(read_only + size - bytes);
        return copy;
    }
    // A call asked again with its input copied to end at the page. A call
    // meant for a fresh thread is made on the survey's, after what comes
    // before it there: the threads are the calls' own dimension, asked in
    // every pair, and a thread started for each copy would double their cost.
    template <class Direction> CallOf<Direction> copy_of(const CallOf<Direction> &call) const
    {
        CallOf<Direction> copy = call;
        copy.input = copied(call.input);
        copy.ends_before_unreadable = true;
        copy.starts_after_unreadable = false;
        copy.read_only = true;
        if (copy.thread == Thread::fresh) {
            copy.thread = Thread::survey;
            copy.before = copy.before == Before::cut_short_on_ended_thread
                              ? Before::cut_short_converted
                              : copy.before;
        }
        return copy;
    }
    // Where the survey writes what the platform reads at `given`.
    template <class Given> Given *writable_at(const Given *given) const
    {
        const auto *const bytes = reinterpret_cast<const unsigned char *>(given);
        const bool seen_read_only = bytes >= read_only && bytes < read_only + size;
        return seen_read_only ? reinterpret_cast<Given *>(writable + (bytes - read_only))
                              : const_cast<Given *>(given);
    }
};

inline constexpr std::size_t MOST_CALLS = 2; // of one input, as Asker::ask asks it

// What one input's askings, where it was made and at the page end, have found
// so far: an input that is not as required counts once.
struct InputVerdict {
    bool not_as_required = false;
};

template <class Direction> bool reads_units(const InputOf<Direction> &input);

// Whoever asks: the survey, or a test working out what a fault reaches. What
// Unicode requires of an input is read once, what it converts to made in
// `required` where it fits, for both its askings.
template <class Direction> class AskerOf {
public:
    using Call = CallOf<Direction>;
    using Input = InputOf<Direction>;
    using Reading = typename Direction::Reading;

    AskerOf(const PageEnd &page_end, typename Direction::Required *required)
        : page_end_(page_end), units_(required)
    {
    }

    // Asks one input in each of the calls given (number: its place in its
    // family, from 1), where it was made and again at the page end.
    void ask(std::span<const Call> calls, std::size_t number)
    {
        const Input &input = calls[0].input;
        const Reading required = calls[0].known != nullptr ? *calls[0].known
                                 : reads_units(input)      ? required_of(input, units_)
                                                           : required_of(input);
        InputVerdict verdict;
        ask_calls(calls, number, required, verdict);
        Call copies[MOST_CALLS];
        for (std::size_t n = 0; n < calls.size(); ++n) {
            copies[n] = page_end_.copy_of(calls[n]);
        }
        ask_calls(std::span<const Call>(copies, calls.size()), number, required, verdict);
    }

    // The plainest asking of an input: measured, then converted into exactly what it needs.
    void ask_plainly(const Input &input, std::size_t number)
    {
        Call call;
        call.input = input;
        call.rooms[1] = Room::exact;
        call.room_count = 2;
        ask(std::span<const Call>(&call, 1), number);
    }

    // The usual asking of an input: measured, converted into the capacity it
    // needs and, asked in full, into another by its variant's turn; then
    // measured again right after a call cut short.
    void ask(const Input &input, std::size_t number, std::size_t variant)
    {
        Call calls[MOST_CALLS];
        calls[0].input = input;
        calls[0].variant = variant;
        calls[0].rooms[1] = Room::exact;
        calls[0].rooms[2] = Room::by_turns;
        calls[0].room_count = asked_in_full(input) ? 3 : 2;
        calls[1].input = input;
        calls[1].before = Before::cut_short_measured;
        ask(std::span<const Call>(calls, asked_in_full(input) ? 2 : 1), number);
    }

protected:
    ~AskerOf() = default;
    // Asks one input, where it lies, in each of the calls given.
    virtual void ask_calls(std::span<const Call> calls, std::size_t number, const Reading &required,
                           InputVerdict &verdict) = 0;

private:
    PageEnd page_end_;
    typename Direction::Required *units_;
};
using Asker = AskerOf<Decoding>;

inline constexpr std::size_t MIB = std::size_t{1} << 20U;
// The most units Unicode requires of an input whose units are made, and the
// most a conversion may be given room for: every scalar value, shifted.
inline constexpr std::size_t UNITS_ROOM = 4 * MIB + 256 * 1024;
// Inputs up to this size are asked in every way; larger ones are measured and converted.
inline constexpr std::size_t ASKED_IN_FULL = 64 * 1024;

template <class Direction> bool asked_in_full(const InputOf<Direction> &input)
{
    return input.size <= ASKED_IN_FULL;
}

// Whether the units Unicode requires of an input are made; a larger one is only measured.
template <class Direction> bool reads_units(const InputOf<Direction> &input)
{
    return input.size * Direction::MOST_PER_GIVEN * sizeof(typename Direction::Required) <=
           UNITS_ROOM * sizeof(char16_t);
}

} // namespace conformance
