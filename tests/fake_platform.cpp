// A stand-in for the platform's MultiByteToWideChar: it reports each request
// on standard error and answers with the number in FAKE_ANSWER (default 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

int answer(unsigned long code_page, unsigned long flags, const char *input, int input_length,
           const void *output, int output_capacity)
{
    std::fprintf(stderr, "MultiByteToWideChar(%lu, %lu, ", code_page, flags);
    if (input == nullptr) {
        std::fputs("null", stderr);
    } else {
        // As the platform reads it: -1 runs up to and including the first zero byte.
        const int length =
            input_length == -1 ? static_cast<int>(std::strlen(input)) + 1 : input_length;
        for (int n = 0; n < length; ++n) {
            std::fprintf(stderr, n == 0 ? "%02X" : " %02X", static_cast<unsigned char>(input[n]));
        }
    }
    std::fprintf(stderr, ", %d, %s, %d)\n", input_length, output == nullptr ? "null" : "buffer",
                 output_capacity);

    const char *configured = std::getenv("FAKE_ANSWER");
    return configured == nullptr ? 0 : static_cast<int>(std::strtol(configured, nullptr, 10));
}

} // namespace

#ifdef _WIN32

extern "C" int WINAPI fake_multi_byte_to_wide_char(UINT code_page, DWORD flags, LPCCH input,
                                                   int input_length, LPWSTR output,
                                                   int output_capacity)
{
    return answer(code_page, flags, input, input_length, output, output_capacity);
}

// The probe calls the platform function through its import slot; fill the slot with the fake.
extern "C" decltype(&fake_multi_byte_to_wide_char)
    const fake_import_slot __asm__("__imp__MultiByteToWideChar@24") = &fake_multi_byte_to_wide_char;

#else

#include <csignal>

// As the POSIX layer does: a failed write returns an error rather than ending the process.
[[gnu::constructor]] static void make_failed_writes_return_errors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, char16_t *output, int output_capacity)
{
    return answer(code_page, flags, input, input_length, output, output_capacity);
}

#endif
