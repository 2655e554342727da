// Asks the platform's strict UTF-8 conversion whether it refuses text that is
// not UTF-8, and says so: "OK" (refused, exit 0) or "NG" (accepted, exit -1).
#include <cstdio>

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
    std::puts("OK");
    return 0;
}
