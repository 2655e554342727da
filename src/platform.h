// The one platform service the probe questions: Windows' MultiByteToWideChar.
#pragma once

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// What MultiByteToWideChar writes: one UTF-16 unit.
using Utf16Unit = WCHAR;

#else

#include <cstdint>

// Elsewhere the probe asks the platform's own converter through a layer of
// ours (src/posix/), under the Windows names, values and contract.
inline constexpr unsigned int CP_UTF8 = 65001;
inline constexpr std::uint32_t MB_ERR_INVALID_CHARS = 0x08;

// What MultiByteToWideChar writes: one UTF-16 unit.
using Utf16Unit = char16_t;

// Converts input_length bytes of code_page text (-1: up to and including the
// first zero byte) to UTF-16. Writes at most output_capacity units to output;
// a capacity of 0 only measures. Returns the number of units, or 0 when the
// request fails or is not served.
extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity);

#endif
