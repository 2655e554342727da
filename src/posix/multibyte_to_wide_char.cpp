// MultiByteToWideChar for POSIX systems, served by the platform's iconv(3).
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>

#if __has_include(<gnu/libc-version.h>)
#include <gnu/libc-version.h>
#endif

#include "platform.h"

namespace {

// Where wchar_t holds ISO 10646 code points (glibc, musl), the C library decodes
// UTF-8 into it in one step: glibc loads no converter module for it, so it works
// even where the modules were stripped. Elsewhere (GNU libiconv, Citrus) decode to
// UTF-32 in the host's byte order, which every iconv names alike; the suffix keeps
// a byte-order mark out. The C library says so in <stdc-predef.h>, which a
// compiler run with -nostdinc (musl-gcc) does not include by itself.
#if __has_include(<stdc-predef.h>)
#include <stdc-predef.h>
#endif
#if defined(__STDC_ISO_10646__) && WCHAR_MAX >= 0x10FFFF &&                                        \
    !defined(STRICT_UTF8_PROBE_PORTABLE_DECODING)
using DecodedUnit = wchar_t;
constexpr const char *DECODED_FORM = "WCHAR_T";
#else
using DecodedUnit = char32_t;
constexpr const char *DECODED_FORM =
    std::endian::native == std::endian::big ? "UTF-32BE" : "UTF-32LE";
#endif

constexpr char32_t MAX_SCALAR = 0x10FFFF;
constexpr char32_t MIN_SURROGATE = 0xD800; // the first high surrogate
constexpr char32_t MAX_SURROGATE = 0xDFFF;
constexpr char32_t MIN_SUPPLEMENTARY = 0x10000;
constexpr char32_t MIN_LOW_SURROGATE = 0xDC00;
constexpr unsigned SURROGATE_BITS = 10;

// A decoder may reach past Unicode: glibc's wchar_t decoding takes the old five-
// and six-byte forms and values above U+10FFFF, which are not well-formed UTF-8.
bool is_scalar_value(char32_t code_point)
{
    return code_point <= MAX_SCALAR && (code_point < MIN_SURROGATE || code_point > MAX_SURROGATE);
}

void store_utf16(char32_t code_point, char16_t *units)
{
    if (code_point < MIN_SUPPLEMENTARY) {
        units[0] = static_cast<char16_t>(code_point);
        return;
    }
    const char32_t offset = code_point - MIN_SUPPLEMENTARY;
    units[0] = static_cast<char16_t>(MIN_SURROGATE + (offset >> SURROGATE_BITS));
    units[1] = static_cast<char16_t>(MIN_LOW_SURROGATE + (offset & ((1U << SURROGATE_BITS) - 1)));
}

thread_local std::uint32_t last_error = 0;

// 0, having set the last error.
int refuse(std::uint32_t error)
{
    last_error = error;
    return 0;
}

// Counts the UTF-16 units of a strict UTF-8 decoding of input into units,
// storing them in output when it has a capacity. Returns 0 or the last error
// that a refusal sets. Input that is not empty and well-formed gives a unit.
std::uint32_t convert(iconv_t decoder, const char *input, std::size_t input_size, char16_t *output,
                      std::size_t output_capacity, std::size_t &units)
{
    // POSIX iconv takes char ** but does not write through it.
    char *in = const_cast<char *>(input);
    std::size_t in_left = input_size;
    units = 0;
    while (in_left > 0) {
        DecodedUnit decoded[1024];
        char *out = reinterpret_cast<char *>(decoded);
        std::size_t out_left = sizeof decoded;
        // On failure E2BIG means only that decoded is full; EILSEQ is an invalid
        // sequence, EINVAL one cut short by the end of the input, and ENOMEM no
        // verdict on the text at all. A count of characters converted
        // irreversibly means something was substituted.
        const std::size_t irreversible = iconv(decoder, &in, &in_left, &out, &out_left);
        if (irreversible == static_cast<std::size_t>(-1) && errno == ENOMEM) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        if (irreversible == static_cast<std::size_t>(-1) ? errno != E2BIG : irreversible != 0) {
            return ERROR_NO_UNICODE_TRANSLATION;
        }
        for (const DecodedUnit *unit = decoded; unit < reinterpret_cast<DecodedUnit *>(out);
             ++unit) {
            const auto code_point = static_cast<char32_t>(*unit);
            if (!is_scalar_value(code_point)) {
                return ERROR_NO_UNICODE_TRANSLATION;
            }
            const std::size_t width = code_point >= MIN_SUPPLEMENTARY ? 2 : 1;
            if (output_capacity > 0) {
                if (units + width > output_capacity) {
                    return ERROR_INSUFFICIENT_BUFFER;
                }
                store_utf16(code_point, output + units);
            }
            units += width;
        }
    }
    return 0;
}

// One converter a thread, opened at its first call and reset at each later one:
// opening costs more than converting most texts. It lives as long as its
// thread: the threads that the programs start release it as they end
// (release_thread_converter), and the process's end reclaims the main
// thread's. Plain thread-local data costs the probe nothing; closing it by
// itself as a thread ends (a destructor, a POSIX key) would bind more imports
// or load the C++ runtime library, either costing the probe more than the
// conversion it makes.
thread_local iconv_t thread_decoder = nullptr;

const iconv_t NO_DECODER = reinterpret_cast<iconv_t>(-1);

// NO_DECODER where the C library cannot open one.
iconv_t decoder_of_this_thread()
{
    if (thread_decoder != nullptr && thread_decoder != NO_DECODER) {
        // Back to the initial state: nothing a call left pending reaches the next.
        iconv(thread_decoder, nullptr, nullptr, nullptr, nullptr);
        return thread_decoder;
    }
    thread_decoder = iconv_open(DECODED_FORM, "UTF-8");
    return thread_decoder;
}

} // namespace

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity)
{
    if (flags != MB_ERR_INVALID_CHARS) {
        return refuse(ERROR_INVALID_FLAGS);
    }
    if (code_page != CP_UTF8 || input == nullptr || input_length == 0 || output_capacity < 0 ||
        (output == nullptr && output_capacity > 0) ||
        static_cast<const void *>(input) == static_cast<const void *>(output)) {
        return refuse(ERROR_INVALID_PARAMETER);
    }
    // Any negative length reads as -1, as Windows 10 and Wine read it.
    const std::size_t input_size =
        input_length < 0 ? std::strlen(input) + 1 : static_cast<std::size_t>(input_length);

    const iconv_t decoder = decoder_of_this_thread();
    if (decoder == NO_DECODER) {
        // A converter the C library lacks, or one it has no memory to open.
        return refuse(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    }
    std::size_t units = 0;
    const std::uint32_t error = convert(decoder, input, input_size, output,
                                        static_cast<std::size_t>(output_capacity), units);
    if (error != 0) {
        return refuse(error);
    }
    // Only a string of 2 GiB or more, measured up to its terminator, can reach past INT_MAX.
    return units <= INT_MAX ? static_cast<int>(units) : refuse(ERROR_INSUFFICIENT_BUFFER);
}

void release_thread_converter()
{
    if (thread_decoder != nullptr && thread_decoder != NO_DECODER) {
        iconv_close(thread_decoder);
    }
    thread_decoder = nullptr;
}

extern "C" std::uint32_t GetLastError()
{
    return last_error;
}

extern "C" void SetLastError(std::uint32_t error)
{
    last_error = error;
}

PlatformDescription describe_platform()
{
    PlatformDescription description = {"the C library's iconv(3)", DECODED_FORM};
#if __has_include(<gnu/libc-version.h>)
    const char *const prefix = "glibc ";
    std::strcpy(description.name, prefix);
    std::strncat(description.name, gnu_get_libc_version(),
                 sizeof description.name - std::strlen(prefix) - 1);
#endif
    return description;
}
