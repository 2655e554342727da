// The survey's calls of MultiByteToWideChar and WideCharToMultiByte, written
// to the file that SURVEY_CALLS names as they are made, each then passed to
// the platform's layer (built here under other names). bench/replay.cpp makes
// them again against the platform alone, on the same threads and at the same
// places. A record: flags, length, capacity, the count of units read (bytes;
// UTF-16 units, encoding), the calling thread's number (from 1, in the order
// threads first call), the output's address modulo 64 (64 where none is
// given), the count of bytes of padding after the record, the code page and
// the function (0 MultiByteToWideChar, 1 WideCharToMultiByte), each 4 bytes
// in the host's order; then the padding and the input, which so lies at a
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
extern "C" int platform_wide_char_to_multi_byte(unsigned int code_page, std::uint32_t flags,
                                                const Utf16Unit *input, int input_length,
                                                char *output, int output_capacity,
                                                const char *default_char, int *used_default_char);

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

// Writes one call's record and its input.
void record(std::uint32_t function, unsigned int code_page, std::uint32_t flags, const void *input,
            int input_length, std::uint32_t units, std::size_t unit_size, const void *output,
            int output_capacity)
{
    // The survey waits for each call on another thread: one writer at a time.
    std::FILE *const file = calls();
    if (file == nullptr || input == nullptr) {
        return;
    }
    const auto at = static_cast<std::size_t>(std::ftell(file)) + 9 * 4;
    const std::size_t residue = reinterpret_cast<std::uintptr_t>(input) % LINE;
    const std::size_t padding = (residue + LINE - at % LINE) % LINE;
    const std::uint32_t fields[] = {
        flags, static_cast<std::uint32_t>(input_length),
        static_cast<std::uint32_t>(output_capacity), units, this_thread(),
        // LINE where no output is given.
        static_cast<std::uint32_t>(
            output == nullptr ? LINE : reinterpret_cast<std::uintptr_t>(output) % LINE),
        static_cast<std::uint32_t>(padding), code_page, function};
    static const char zeros[LINE] = {};
    std::fwrite(fields, sizeof fields, 1, file);
    std::fwrite(zeros, 1, padding, file);
    std::fwrite(input, unit_size, units, file);
}

} // namespace

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity)
{
    // What the platform reads: the length given, or up to and including the first zero.
    if (input != nullptr) {
        record(0, code_page, flags, input, input_length,
               input_length < 0 ? static_cast<std::uint32_t>(std::strlen(input) + 1)
                                : static_cast<std::uint32_t>(input_length),
               1, output, output_capacity);
    }
    return platform_multi_byte_to_wide_char(code_page, flags, input, input_length, output,
                                            output_capacity);
}

extern "C" int WideCharToMultiByte(unsigned int code_page, std::uint32_t flags,
                                   const Utf16Unit *input, int input_length, char *output,
                                   int output_capacity, const char *default_char,
                                   int *used_default_char)
{
    if (input != nullptr) {
        std::uint32_t units = static_cast<std::uint32_t>(input_length);
        if (input_length < 0) {
            for (units = 0; input[units] != 0; ++units) {
            }
            ++units;
        }
        record(1, code_page, flags, input, input_length, units, sizeof(Utf16Unit), output,
               output_capacity);
    }
    return platform_wide_char_to_multi_byte(code_page, flags, input, input_length, output,
                                            output_capacity, default_char, used_default_char);
}
