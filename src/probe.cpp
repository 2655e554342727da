// Asks the platform's strict UTF-8 conversion whether it refuses text that is
// not UTF-8, and says so: "OK" (refused, exit 0) or "NG" (accepted, or not
// asked at all; exit -1).
#include <cstdio>
#include <cstring>

#include "platform.h"

// あいう in Shift_JIS, zero-terminated. Each non-zero byte has the form of a
// UTF-8 continuation byte, so the text is ill-formed UTF-8 from its first byte.
static const char SHIFT_JIS_SAMPLE[] = "\x82\xA0"  // あ
                                       "\x82\xA2"  // い
                                       "\x82\xA4"; // う
static_assert(sizeof SHIFT_JIS_SAMPLE == 7);

int main()
{
    // Length -1 hands over the terminator too; no buffer makes it a size query.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, SHIFT_JIS_SAMPLE, -1, nullptr, 0) != 0) {
        std::puts("NG");
        return -1;
    }
    // Only a refusal of the text is a verdict: any other 0 (no converter, no
    // memory, a request refused) means the platform was never asked, and a
    // gate must not read that as OK.
    const std::uint32_t error = GetLastError();
    if (error == ERROR_NO_UNICODE_TRANSLATION) {
        std::puts("OK");
        return 0;
    }
    // "error 87 (ERROR_INVALID_PARAMETER)", the digits written by hand: printf
    // would add more to the .exe than the probe's own code.
    char reason[128] = "strict-utf8-probe: the platform could not be asked: error ";
    char *end = reason + std::strlen(reason);
    char digits[10];
    std::size_t count = 0;
    for (std::uint32_t rest = error; count == 0 || rest != 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count > 0) {
        *end++ = digits[--count];
    }
    const char *const name = error_name(error);
    if (*name != '\0') {
        *end++ = ' ';
        *end++ = '(';
        std::memcpy(end, name, std::strlen(name));
        end += std::strlen(name);
        *end++ = ')';
    }
    *end++ = '\n';
    std::fwrite(reason, 1, static_cast<std::size_t>(end - reason), stderr);
    std::puts("NG");
    return -1;
}
