// The survey's calls of MultiByteToWideChar, written to the file that
// SURVEY_CALLS names as they are made, each then passed to the platform's
// layer (built here under another name). bench/replay.cpp makes them again
// against the platform alone, on the same threads and at the same places. A
// record: flags, length, capacity, the count of bytes read, the calling
// thread's number (from 1, in the order threads first call), the output's
// address modulo 64 (64 where none is given), the count of bytes of padding
// after the record and the code page, each 4 bytes in the host's order; then
// the padding and the bytes, which so lie at a
// file offset with the input's address modulo 64: a file mapped at a page
// boundary holds each input where the survey held it, modulo 64.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

extern "C" int platform_multi_byte_to_wide_char(unsigned int code_page, std::uint32_t flags,
                                                const char *input, int input_length,
                                                Utf16Unit *output, int output_capacity);

namespace {

constexpr std::size_t LINE = 64;

std::FILE *calls()
{
    static std::FILE *const file = [] {
        const char *path = std::getenv("SURVEY_CALLS");
        return path == nullptr ? nullptr : std::fopen(path, "wb");
    }();
    return file;
}

std::uint32_t this_thread()
{
    static std::atomic<std::uint32_t> threads{0};
    thread_local const std::uint32_t number = ++threads;
    return number;
}

} // namespace

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity)
{
    // The survey waits for each call on another thread: one writer at a time.
    if (std::FILE *file = calls(); file != nullptr && input != nullptr) {
        // What the platform reads: the length given, or up to and including the first zero.
        const std::uint32_t size = input_length < 0
                                       ? static_cast<std::uint32_t>(std::strlen(input) + 1)
                                       : static_cast<std::uint32_t>(input_length);
        const auto at = static_cast<std::size_t>(std::ftell(file)) + 8 * 4;
        const std::size_t residue = reinterpret_cast<std::uintptr_t>(input) % LINE;
        const std::size_t padding = (residue + LINE - at % LINE) % LINE;
        const std::uint32_t record[] = {
            flags, static_cast<std::uint32_t>(input_length),
            static_cast<std::uint32_t>(output_capacity), size, this_thread(),
            // LINE where no output is given.
            static_cast<std::uint32_t>(
                output == nullptr ? LINE : reinterpret_cast<std::uintptr_t>(output) % LINE),
            static_cast<std::uint32_t>(padding), code_page};
        static const char zeros[LINE] = {};
        std::fwrite(record, sizeof record, 1, file);
        std::fwrite(zeros, 1, padding, file);
        std::fwrite(input, 1, size, file);
    }
    return platform_multi_byte_to_wide_char(code_page, flags, input, input_length, output,
                                            output_capacity);
}
