// How strict-utf8-conformance asks the platform and judges its answers: one
// run's memory and threads, each step of a call plan (src/conformance_plan.h)
// made as a call of MultiByteToWideChar or WideCharToMultiByte, and each
// judged answer held to what Unicode requires (src/well_formed_utf8.h,
// src/well_formed_utf16.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "conformance_arena.h"
#include "conformance_plan.h"
#include "platform.h"
#include "well_formed_utf8.h"

namespace conformance {

// Where a direction meets the platform: what its function writes, as the
// platform names it; a value of that no case expects, so that a unit left
// unwritten shows (GUARD of them lie before each output and past its
// capacity, where nothing may be written); and the function.
template <class Direction> struct Seam;

template <> struct Seam<Decoding> {
    using Written = Utf16Unit;
    static constexpr Written UNWRITTEN = 0xFDEF;

    static int call(unsigned code_page, std::uint32_t flags, const unsigned char *given, int length,
                    Written *output, int capacity)
    {
        return MultiByteToWideChar(code_page, flags, reinterpret_cast<const char *>(given), length,
                                   output, capacity);
    }
};

template <> struct Seam<Encoding> {
    using Written = char;
    // A byte that never appears in UTF-8.
    static constexpr Written UNWRITTEN = '\xFE';

    static int call(unsigned code_page, std::uint32_t flags, const char16_t *given, int length,
                    Written *output, int capacity)
    {
        static_assert(sizeof(Utf16Unit) == sizeof(char16_t));
        return WideCharToMultiByte(code_page, flags,
                                   static_cast<const Utf16Unit *>(static_cast<const void *>(given)),
                                   length, output, capacity, nullptr, nullptr);
    }
};

inline constexpr char16_t UNWRITTEN = Seam<Decoding>::UNWRITTEN;
inline constexpr std::size_t GUARD = 16;

// One call's result, and the last error where it was 0.
struct Reply {
    int result = 0;
    std::uint32_t error = 0;
};

inline bool refused(const Reply &reply, std::uint32_t error)
{
    return reply.result == 0 && reply.error == error;
}

// What the platform made of the calls as a whole: whether it answered any (a
// count, or a refusal of the text or for lack of room), the first reason it
// gave for not answering, and how many calls it had no memory for.
struct Tally {
    bool answered_any = false;
    std::uint32_t first_unanswered = 0;
    std::size_t without_memory = 0;
    // Calls not made, since the thread they need could not be had; once one
    // could not, no other is tried, so that the count is the same every run.
    std::size_t without_threads = 0;
    bool threads_refused = false;
    // Strict encoding was refused for its flags: the platform knows no
    // WC_ERR_INVALID_CHARS (Windows XP and Server 2003).
    bool strict_encoding_unknown = false;
};

// Where a judged conversion wrote: `units`, some units past an address
// aligned to 64 bytes, with GUARD units before it and GUARD past `room` (the
// capacity, or for a huge one what may be written; none for a measure or a
// negative capacity given an output), all UNWRITTEN first. A measure given no
// output has none.
template <class Direction> struct OutputOf {
    typename Seam<Direction>::Written *units = nullptr;
    std::size_t room = 0;
};
using Output = OutputOf<Decoding>;

// A judged answer: what was asked, with which capacity, the reply, and where
// the conversion wrote.
template <class Direction> struct AnswerOf {
    const CallOf<Direction> *call;
    std::size_t capacity;
    Reply reply;
    OutputOf<Direction> output;
};
using Answer = AnswerOf<Decoding>;

// The memory a run asks in: what Unicode requires of an input where its units
// are made, the buffer its conversions write into (GUARD units, an aligned
// output at up to MOST_OUTPUT_OFFSET units past it, the largest room and
// GUARD after), and the arena its inputs are made in.
inline constexpr std::size_t OUTPUT_ALIGNMENT = 64;
inline constexpr std::size_t ALIGNMENT_UNITS = OUTPUT_ALIGNMENT / sizeof(Utf16Unit);
inline constexpr std::size_t MOST_ROOM = UNITS_ROOM + ROOMY;
inline constexpr std::size_t BUFFER_UNITS =
    ALIGNMENT_UNITS + GUARD + MOST_OUTPUT_OFFSET + MOST_ROOM + GUARD;
inline constexpr std::size_t ALLOCATED =
    UNITS_ROOM * sizeof(char16_t) + BUFFER_UNITS * sizeof(Utf16Unit) + ARENA_STORAGE;
// With the two views of the page end's memory.
inline constexpr std::size_t MEMORY_NEEDED = ALLOCATED + 2 * PAGE_END_SIZE + PAGE;

// One run of the survey: its memory, had at run time so that a memory limit is
// met with a message rather than by the kernel refusing to start the program;
// the thread that calls between a judged call and the read of its last error;
// and what the platform made of the calls.
class Run : NotCopied {
public:
    Run() = default;
    ~Run() { std::free(memory_); }

    // Has the memory in one allocation, and the page end's views; false where
    // they cannot be had.
    bool have_memory()
    {
        memory_ = std::malloc(ALLOCATED);
        if (memory_ == nullptr || !page_end_views_.have(PAGE_END_SIZE, PAGE)) {
            return false;
        }
        required_units = static_cast<char16_t *>(memory_);
        auto *const buffer =
            static_cast<Utf16Unit *>(static_cast<void *>(required_units + UNITS_ROOM));
        arena_storage = static_cast<unsigned char *>(static_cast<void *>(buffer + BUFFER_UNITS));
        const auto alignment_past =
            reinterpret_cast<std::uintptr_t>(buffer + GUARD) % OUTPUT_ALIGNMENT;
        aligned_output_ =
            buffer + GUARD +
            (OUTPUT_ALIGNMENT - alignment_past) % OUTPUT_ALIGNMENT / sizeof(Utf16Unit);
        // Each run lays out the same bytes, whatever the memory held.
        std::memset(arena_storage, 0, ARENA_STORAGE);
        return true;
    }

    PageEnd page_end() const
    {
        return {page_end_views_.writable, page_end_views_.read_only, PAGE_END_SIZE};
    }

    // Runs work(argument) on a fresh thread, or on the helper thread, where a
    // thread can be had.
    bool have_thread_run(void (*work)(void *), void *argument, bool fresh)
    {
        if (!tally.threads_refused) {
            tally.threads_refused =
                fresh ? !run_on_new_thread(work, argument) : !between_.run(work, argument);
        }
        return !tally.threads_refused;
    }

    // One step's call of the platform's function, and its last error where it
    // answered 0: read at once, or after another thread's call where the step
    // that follows is one.
    template <class Direction>
    Reply call(const StepOf<Direction> &step, typename Seam<Direction>::Written *into,
               bool other_thread_next)
    {
        // A call that succeeds leaves the last error as it was.
        SetLastError(0);
        const int result =
            Seam<Direction>::call(step.code_page, step.flags, step.bytes, step.length, into,
                                  static_cast<int>(static_cast<unsigned>(step.capacity)));
        if (other_thread_next && !have_thread_run(
                                     [](void *) {
                                         Seam<Direction>::call(UTF_8, Direction::STRICT_FLAGS,
                                                               Direction::OTHER_THREAD, 0, nullptr,
                                                               0);
                                     },
                                     nullptr, false)) {
            ++tally.without_threads;
        }
        const Reply reply = {result, result == 0 ? GetLastError() : 0};
        tally.strict_encoding_unknown =
            tally.strict_encoding_unknown ||
            (std::is_same_v<Direction, Encoding> && step.flags == Direction::STRICT_FLAGS &&
             step.code_page == UTF_8 && refused(reply, ERROR_INVALID_FLAGS));
        if (result != 0 || reply.error == ERROR_NO_UNICODE_TRANSLATION ||
            reply.error == ERROR_INSUFFICIENT_BUFFER) {
            tally.answered_any = true;
        } else if (tally.first_unanswered == 0) {
            tally.first_unanswered = reply.error;
        }
        tally.without_memory += reply.error == ERROR_NOT_ENOUGH_MEMORY ? 1 : 0;
        return reply;
    }

    // Where a judged call given an output writes, its guards laid.
    template <class Direction>
    OutputOf<Direction> output_for(const CallOf<Direction> &call, std::size_t capacity,
                                   const typename Direction::Reading &required) const
    {
        using Written = typename Seam<Direction>::Written;
        // A huge capacity is more than the buffer: it holds what may be
        // written. The families give no call more room than the buffer has.
        const std::size_t room =
            negative_capacity(capacity) ? 0
            : capacity >= HUGE_CAPACITY
                ? std::max(Direction::count(required), call.input.size * Direction::MOST_PER_GIVEN)
                : capacity;
        auto *const aligned = reinterpret_cast<Written *>(aligned_output_);
        const OutputOf<Direction> output = {aligned + call.output_offset,
                                            std::min(room, MOST_ROOM)};
        std::fill(output.units - GUARD, output.units + output.room + GUARD,
                  Seam<Direction>::UNWRITTEN);
        return output;
    }

    // What Unicode requires of the input last read, where it was made.
    template <class Direction> typename Direction::Required *required() const
    {
        return reinterpret_cast<typename Direction::Required *>(required_units);
    }

    // The first unit of a conversion that is not the one required; `units` when all are.
    template <class Direction>
    std::size_t first_wrong_unit(const OutputOf<Direction> &output, std::size_t units) const
    {
        const auto *const required_units_of = required<Direction>();
        std::size_t n = 0;
        while (n < units &&
               static_cast<typename Direction::Required>(output.units[n]) == required_units_of[n]) {
            ++n;
        }
        return n;
    }

    // Unicode's answer to a measure (capacity 0) or a conversion. Ill-formed
    // bytes are refused as such; with less room than one unit a byte, a
    // refusal for lack of room is as good, since Windows Vista and later check
    // the room first. A conversion writes nothing before its output, nor past
    // the units it answers (or, where it refuses, past its capacity: what a
    // refusal leaves within it is the platform's business); a measure or a
    // negative capacity given an output writes nothing there. A length of 0
    // and a negative capacity are refused as invalid.
    template <class Direction>
    bool as_required(const typename Direction::Reading &required,
                     const AnswerOf<Direction> &answer) const
    {
        const Reply &reply = answer.reply;
        const std::size_t capacity = answer.capacity;
        const std::size_t count = Direction::count(required);
        if (answer.output.units != nullptr && !guards_untouched(answer)) {
            return false;
        }
        if (length_argument(answer.call->input) == 0 || negative_capacity(capacity)) {
            return refused(reply, ERROR_INVALID_PARAMETER);
        }
        if (!required.well_formed) {
            return refused(reply, ERROR_NO_UNICODE_TRANSLATION) ||
                   (capacity != 0 &&
                    capacity < answer.call->input.size * Direction::MOST_PER_GIVEN &&
                    refused(reply, ERROR_INSUFFICIENT_BUFFER));
        }
        if (capacity != 0 && capacity < count) {
            return refused(reply, ERROR_INSUFFICIENT_BUFFER) &&
                   (!Direction::WHOLE_CHARACTERS_WHEN_SHORT ||
                    whole_characters_written(answer, capacity));
        }
        return reply.result == static_cast<int>(count) &&
               (capacity == 0 || first_wrong_unit(answer.output, count) == count);
    }

    char16_t *required_units = nullptr;
    unsigned char *arena_storage = nullptr;
    Tally tally;
    // Where a call of Before::other_bytes_measured keeps the input's bytes
    // while letters take their place (written through the page end's writable
    // view where the input lies in its read-only one).
    char16_t bytes_aside[MOST_MEASURED_AS_LETTERS];
    // Where the conversions before a judged call write, with room past them
    // for what a faulty platform writes past their capacity.
    Utf16Unit units_aside[LENIENT_ROOM + ROOMY + GUARD];

private:
    template <class Direction>
    static bool unwritten(const typename Seam<Direction>::Written *from,
                          const typename Seam<Direction>::Written *to)
    {
        return std::all_of(from, to, [](auto unit) { return unit == Seam<Direction>::UNWRITTEN; });
    }

    // What a conversion refused for lack of room wrote: the bytes Unicode
    // requires, up to the end of a character, and nothing after them.
    template <class Direction>
    bool whole_characters_written(const AnswerOf<Direction> &answer, std::size_t capacity) const
    {
        const auto *const output = answer.output.units;
        const std::size_t written = static_cast<std::size_t>(
            std::find(output, output + capacity, Seam<Direction>::UNWRITTEN) - output);
        return first_wrong_unit(answer.output, written) == written &&
               unwritten<Direction>(output + written, output + capacity) &&
               Direction::begins_character(required<Direction>()[written]);
    }

    template <class Direction> static bool guards_untouched(const AnswerOf<Direction> &answer)
    {
        const OutputOf<Direction> &output = answer.output;
        const std::size_t answered =
            answer.reply.result > 0
                ? std::min(static_cast<std::size_t>(answer.reply.result), output.room)
                : output.room;
        return unwritten<Direction>(output.units - GUARD, output.units) &&
               unwritten<Direction>(output.units + answered, output.units + output.room + GUARD);
    }

    void *memory_ = nullptr;
    TwoViews page_end_views_;
    Utf16Unit *aligned_output_ = nullptr;
    HelperThread between_;
};

// Makes a call's steps, judging each judged one: judge(answer, as required).
template <class Direction, class Judge> struct CallMade {
    Run &run;
    const CallOf<Direction> &call;
    const typename Direction::Reading &required;
    Judge &judge;

    void operator()()
    {
        const bool interleaved = call.thread == Thread::interleaved;
        for_each_step(call, required, [this, interleaved](const StepOf<Direction> &s) {
            if (s.other_thread || s.ended_thread) {
                return; // made by Run::call itself, or by make_call before
            }
            if (s.room == NOT_JUDGED) {
                make_unjudged(s);
                return;
            }
            AnswerOf<Direction> answer = {&call, s.capacity, {}, {}};
            if (s.with_output) {
                answer.output = run.output_for(call, s.capacity, required);
            }
            answer.reply = run.call(s, answer.output.units, interleaved);
            judge(answer, run.as_required(required, answer));
        });
    }

    void make_unjudged(const StepOf<Direction> &step)
    {
        using Given = typename Direction::Given;
        auto *const aside = reinterpret_cast<typename Seam<Direction>::Written *>(run.units_aside);
        if (step.other_direction) {
            using Other = typename Direction::Other;
            constexpr std::size_t size = std::size(Other::CUT_SHORT);
            run.call(StepOf<Other>{Other::CUT_SHORT, size, static_cast<int>(size), 0, ROOMY},
                     reinterpret_cast<typename Seam<Other>::Written *>(run.units_aside), false);
            return;
        }
        if (!step.as_letters) {
            run.call(step, step.capacity == 0 ? nullptr : aside, false);
            return;
        }
        // The same address and length, other units; the input's put back after.
        Given *const given = run.page_end().writable_at(step.bytes);
        auto *const kept = reinterpret_cast<Given *>(run.bytes_aside);
        std::memcpy(kept, given, step.size * sizeof(Given));
        std::fill(given, given + (step.length < 0 ? step.size - 1 : step.size), Direction::LETTER);
        run.call(step, nullptr, false);
        std::memcpy(given, kept, step.size * sizeof(Given));
    }
};

// Makes a call, on a fresh thread where it asks for one; where none can be
// had, its steps count as not made.
template <class Direction, class Judge>
void make_call(Run &run, const CallOf<Direction> &call, const typename Direction::Reading &required,
               Judge &judge)
{
    CallMade<Direction, Judge> made{run, call, required, judge};
    if (call.before == Before::cut_short_on_ended_thread) {
        for_each_step(call, required, [&run](const StepOf<Direction> &step) {
            if (step.ended_thread) {
                struct Made {
                    Run &run;
                    const StepOf<Direction> &step;
                } ended{run, step};
                if (!run.have_thread_run(
                        [](void *given) {
                            Made &ended_made = *static_cast<Made *>(given);
                            ended_made.run.call(
                                ended_made.step,
                                reinterpret_cast<typename Seam<Direction>::Written *>(
                                    ended_made.run.units_aside),
                                false);
                        },
                        &ended, true)) {
                    ++run.tally.without_threads;
                }
            }
        });
    }
    if (call.thread != Thread::fresh) {
        made();
    } else if (!run.have_thread_run(
                   [](void *given) { (*static_cast<CallMade<Direction, Judge> *>(given))(); },
                   &made, true)) {
        for_each_step(call, required, [&run](const StepOf<Direction> &step) {
            run.tally.without_threads += step.ended_thread ? 0U : 1U;
        });
    }
}

} // namespace conformance
