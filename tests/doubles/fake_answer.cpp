// A fake that reports each request on standard error and answers with the
// number in FAKE_ANSWER (default 0), whatever it is asked; answering 0, it sets
// the last error to FAKE_ERROR (default 1113, ERROR_NO_UNICODE_TRANSLATION: a
// refusal of the text).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_platform.h"

int fake_multi_byte_to_wide_char(unsigned long code_page, unsigned long flags, const char *input,
                                 int input_length, char16_t *output, int output_capacity)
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

    const char *answer = std::getenv("FAKE_ANSWER");
    const char *error = std::getenv("FAKE_ERROR");
    const int result = answer == nullptr ? 0 : static_cast<int>(std::strtol(answer, nullptr, 10));
    if (result == 0) {
        fake_set_last_error(error == nullptr ? 1113 : std::strtoul(error, nullptr, 10));
    }
    return result;
}
