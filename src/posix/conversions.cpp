// MultiByteToWideChar and WideCharToMultiByte for POSIX systems, served by the
// platform's iconv(3).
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

// UTF-16 as the calling program holds it, in the host's byte order; named
// without a byte-order mark, which the unmarked forms neither read nor write.
constexpr const char *UTF16_FORM =
    std::endian::native == std::endian::big ? "UTF-16BE" : "UTF-16LE";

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

// One converter a thread and direction, opened at its first call and reset at
// each later one: opening costs more than converting most texts. It lives as
// long as its thread: the threads that the programs start release it as they
// end (release_thread_converter), and the process's end reclaims the main
// thread's. Plain thread-local data costs the probe nothing; closing it by
// itself as a thread ends (a destructor, a POSIX key) would bind more imports
// or load the C++ runtime library, either costing the probe more than the
// conversion it makes.
thread_local iconv_t thread_decoder = nullptr;
thread_local iconv_t thread_encoder = nullptr;

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// NO_CONVERTER where the C library cannot open one.
iconv_t converter_of_this_thread(iconv_t &kept, const char *to, const char *from)
{
    if (kept != nullptr && kept != NO_CONVERTER) {
        // Back to the initial state: nothing a call left pending reaches the next.
        iconv(kept, nullptr, nullptr, nullptr, nullptr);
        return kept;
    }
    kept = iconv_open(to, from);
    return kept;
}

void release(iconv_t &kept)
{
    if (kept != nullptr && kept != NO_CONVERTER) {
        iconv_close(kept);
    }
    kept = nullptr;
}

// What a UTF-8 encoding writes: bytes, into a capacity (0: none, only counted),
// whole characters only.
class EncodedBytes {
public:
    EncodedBytes(char *output, std::size_t capacity) : output_(output), capacity_(capacity) {}

    // False where the bytes do not fit: of them, the characters that do are written.
    bool add(const char *bytes, std::size_t size)
    {
        if (capacity_ > 0 && size > capacity_ - count_) {
            std::size_t fits = capacity_ - count_;
            while (fits > 0 && (static_cast<unsigned char>(bytes[fits]) & 0xC0U) == 0x80U) {
                --fits; // bytes[fits] continues a character that would be cut
            }
            std::memcpy(output_ + count_, bytes, fits);
            return false;
        }
        if (capacity_ > 0) {
            std::memcpy(output_ + count_, bytes, size);
        }
        count_ += size;
        return true;
    }

    std::size_t count() const { return count_; }

private:
    char *output_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

// U+FFFD, in UTF-8: what a conversion without WC_ERR_INVALID_CHARS writes for
// each unit that is not well-formed UTF-16, as Windows Vista and later do.
constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

// Encodes input_units units of UTF-16 as UTF-8 into encoded. Returns 0 or the
// last error that a refusal sets; where not strict, each ill-formed unit is
// U+FFFD.
std::uint32_t encode(iconv_t encoder, const Utf16Unit *input, std::size_t input_units, bool strict,
                     EncodedBytes &encoded)
{
    // POSIX iconv takes char ** but does not write through it.
    char *in = reinterpret_cast<char *>(const_cast<Utf16Unit *>(input));
    std::size_t in_left = input_units * sizeof(Utf16Unit);
    while (in_left > 0) {
        char bytes[4096];
        char *out = bytes;
        std::size_t out_left = sizeof bytes;
        // E2BIG means only that bytes is full. EILSEQ is a lone or reversed
        // surrogate, EINVAL a high surrogate that ends the input: either stops
        // at the unit that is not well-formed. ENOMEM is no verdict on the text.
        const std::size_t irreversible = iconv(encoder, &in, &in_left, &out, &out_left);
        const int failure = irreversible == static_cast<std::size_t>(-1) ? errno : 0;
        if (failure == ENOMEM) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const bool ill_formed = failure != 0 ? failure != E2BIG : irreversible != 0;
        if (ill_formed && (strict || failure == 0 || in_left < sizeof(Utf16Unit))) {
            return ERROR_NO_UNICODE_TRANSLATION;
        }
        if (!encoded.add(bytes, static_cast<std::size_t>(out - bytes))) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        if (ill_formed) {
            if (!encoded.add(REPLACEMENT_CHARACTER, sizeof REPLACEMENT_CHARACTER - 1)) {
                return ERROR_INSUFFICIENT_BUFFER;
            }
            in += sizeof(Utf16Unit);
            in_left -= sizeof(Utf16Unit);
        }
    }
    return 0;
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

    const iconv_t decoder = converter_of_this_thread(thread_decoder, DECODED_FORM, "UTF-8");
    if (decoder == NO_CONVERTER) {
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

extern "C" int WideCharToMultiByte(unsigned int code_page, std::uint32_t flags,
                                   const Utf16Unit *input, int input_length, char *output,
                                   int output_capacity, const char *default_char,
                                   int *used_default_char)
{
    if (flags != WC_ERR_INVALID_CHARS && flags != 0) {
        return refuse(ERROR_INVALID_FLAGS);
    }
    // A default character has no use in UTF-8, which has a form for every
    // character: Windows before 10 1709 refuses it, as here.
    if (code_page != CP_UTF8 || input == nullptr || input_length == 0 || output_capacity < 0 ||
        (output == nullptr && output_capacity > 0) || default_char != nullptr ||
        used_default_char != nullptr ||
        static_cast<const void *>(input) == static_cast<const void *>(output)) {
        return refuse(ERROR_INVALID_PARAMETER);
    }
    // Any negative length reads as -1, up to and including the first zero unit.
    std::size_t input_units = static_cast<std::size_t>(input_length);
    if (input_length < 0) {
        for (input_units = 0; input[input_units] != 0; ++input_units) {
        }
        ++input_units;
    }

    const iconv_t encoder = converter_of_this_thread(thread_encoder, "UTF-8", UTF16_FORM);
    if (encoder == NO_CONVERTER) {
        return refuse(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    }
    EncodedBytes encoded(output, static_cast<std::size_t>(output_capacity));
    const std::uint32_t error =
        encode(encoder, input, input_units, flags == WC_ERR_INVALID_CHARS, encoded);
    if (error != 0) {
        return refuse(error);
    }
    // Only a string of 2 GiB or more, measured up to its terminator, can reach past INT_MAX.
    return encoded.count() <= INT_MAX ? static_cast<int>(encoded.count())
                                      : refuse(ERROR_INSUFFICIENT_BUFFER);
}

void release_thread_converter()
{
    release(thread_decoder);
    release(thread_encoder);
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
    PlatformDescription description = {"the C library's iconv(3)", DECODED_FORM, UTF16_FORM};
#if __has_include(<gnu/libc-version.h>)
    const char *const prefix = "glibc ";
    std::strcpy(description.name, prefix);
    std::strncat(description.name, gnu_get_libc_version(),
                 sizeof description.name - std::strlen(prefix) - 1);
#endif
    return description;
}
