// Where strict-utf8-conformance's words go: a stream (its report, its
// complaints) or a note kept for later, and the numbers and bytes it writes by
// hand. Written through fwrite and write alone: in C++ MinGW-w64 replaces
// msvcrt's printf with its own, which would add 30 KiB and a dozen imports to
// the .exe, and <charconv>'s 64-bit forms more than the survey's own code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace conformance {

// What is kept to be written later: a family's first wrong inputs until its
// line is written, the line a read past an input ends the survey with, an
// argument as a message shows it.
struct Note {
    char text[1536];
    std::size_t size = 0;
    std::string_view view() const { return {text, size}; }
};

// A stream, whose first failed write it remembers with its errno, or a note.
// What is put in a stream is kept until it fills the sink's buffer or is
// flushed, then written whole (write_whole: a full non-blocking descriptor is
// waited on).
class Sink : NotCopied {
public:
    explicit Sink(std::FILE *stream) : stream_(stream) {}
    explicit Sink(Note &note) : note_(&note) {}
    ~Sink()
    {
        if (note_ == nullptr) {
            flush();
        }
    }

    void put(std::string_view text)
    {
        if (note_ != nullptr) {
            const std::size_t room = sizeof note_->text - note_->size;
            std::memcpy(note_->text + note_->size, text.data(), std::min(room, text.size()));
            note_->size += std::min(room, text.size());
            return;
        }
        if (pending_ + text.size() > sizeof buffer_) {
            flush();
        }
        if (error_ == 0 && text.size() > sizeof buffer_) {
            error_ = write_whole(stream_, text.data(), text.size());
        } else if (error_ == 0) {
            std::memcpy(buffer_ + pending_, text.data(), text.size());
            pending_ += text.size();
        }
    }
    // Writes out what the sink holds; false where anything put in it was lost.
    bool flush()
    {
        if (error_ == 0 && pending_ != 0) {
            error_ = write_whole(stream_, buffer_, pending_);
        }
        pending_ = 0;
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    std::FILE *stream_ = nullptr;
    Note *note_ = nullptr;
    int error_ = 0;
    char buffer_[4096];
    std::size_t pending_ = 0;
};

inline void put_decimal(Sink &out, unsigned long long value)
{
    char digits[20];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.put({digits + start, sizeof digits - start});
}

// Upper-case hex in exactly `width` digits.
inline void put_hex(Sink &out, unsigned value, int width)
{
    char digits[8];
    for (int n = width - 1; n >= 0; --n, value >>= 4U) {
        digits[n] = "0123456789ABCDEF"[value & 0xFU];
    }
    out.put({digits, static_cast<std::size_t>(width)});
}

// A run longer than LONG_RUN shows as its first and last SHOWN_AT_EACH_END
// items, which is where a fault in one shows.
inline constexpr std::size_t SHOWN_AT_EACH_END = 8;
inline constexpr std::size_t LONG_RUN = 3 * SHOWN_AT_EACH_END;

// Items in hex, each after a space; a long run abbreviated.
template <class Item, class PutItem>
void put_run(Sink &out, const Item *items, std::size_t count, PutItem put_item)
{
    for (std::size_t n = 0; n < count; ++n) {
        if (count > LONG_RUN && n == SHOWN_AT_EACH_END) {
            out.put(" ...");
            n = count - SHOWN_AT_EACH_END;
        }
        out.put(" ");
        put_item(items[n]);
    }
}

// What a call is given (bytes; UTF-16 units, encoding), each as wide as it is.
template <class Given> void put_given(Sink &out, const Given *given, std::size_t count)
{
    put_run(out, given, count, [&out](Given unit) { put_hex(out, unit, 2 * sizeof(Given)); });
}

inline void put_part(Sink &out, std::string_view text)
{
    out.put(text);
}

inline void put_part(Sink &out, unsigned long long number)
{
    put_decimal(out, number);
}

inline constexpr std::string_view PROGRAM = "strict-utf8-conformance";

// A line on standard error, "strict-utf8-conformance: ...", written at once.
template <class... Parts> void complain(Sink &errors, const Parts &...parts)
{
    errors.put(PROGRAM);
    errors.put(": ");
    (put_part(errors, parts), ...);
    errors.put("\n");
    errors.flush();
}

} // namespace conformance
