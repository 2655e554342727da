// The survey's calls of MultiByteToWideChar, written to the file that
// SURVEY_CALLS names as they are made, each then passed to the platform's
// layer (built here under another name). bench/replay.cpp makes them again
// against the platform alone. A record: flags, length, capacity and the count
// of bytes read, each 4 bytes in the host's order, then those bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

extern "C" int platform_multi_byte_to_wide_char(unsigned int code_page, std::uint32_t flags,
                                                const char *input, int input_length,
                                                Utf16Unit *output, int output_capacity);

namespace {

std::FILE *calls()
{
    static std::FILE *const file = [] {
        const char *path = std::getenv("SURVEY_CALLS");
        return path == nullptr ? nullptr : std::fopen(path, "wb");
    }();
    return file;
}

} // namespace

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity)
{
    if (std::FILE *file = calls(); file != nullptr && input != nullptr) {
        // What the platform reads: the length given, or up to and including the first zero.
        const std::uint32_t size = input_length < 0
                                       ? static_cast<std::uint32_t>(std::strlen(input) + 1)
                                       : static_cast<std::uint32_t>(input_length);
        const std::uint32_t record[] = {flags, static_cast<std::uint32_t>(input_length),
                                        static_cast<std::uint32_t>(output_capacity), size};
        std::fwrite(record, sizeof record, 1, file);
        std::fwrite(input, 1, size, file);
    }
    return platform_multi_byte_to_wide_char(code_page, flags, input, input_length, output,
                                            output_capacity);
}
