// The layer, both ways, where the C library has no memory to give: iconv_open and iconv
// failing with ENOMEM, as glibc's do under a memory limit. The definitions here
// stand in for the C library's (the linker prefers them) and pass every other
// call on to it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <thread>

#include "case_names.h"
#include "platform.h"

namespace {

int open_error = 0;       // what iconv_open fails with; 0: it does not
int conversion_error = 0; // what iconv fails with, converting; 0: it does not

// The converter the layer opened on this thread, which it keeps as long as the
// thread lives and leaves to the process's end: a test's thread closes it as it
// ends, for the leak checker.
thread_local iconv_t opened = reinterpret_cast<iconv_t>(-1);

template <class Function> Function *next_definition(const char *name)
{
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" iconv_t iconv_open(const char *to, const char *from)
{
    if (open_error != 0) {
        errno = open_error;
        return reinterpret_cast<iconv_t>(-1);
    }
    static auto *const c_library =
        next_definition<iconv_t(const char *, const char *)>("iconv_open");
    opened = c_library(to, from);
    return opened;
}

extern "C" std::size_t iconv(iconv_t decoder, char **in, std::size_t *in_left, char **out,
                             std::size_t *out_left)
{
    if (conversion_error != 0 && in != nullptr) {
        errno = conversion_error;
        return static_cast<std::size_t>(-1);
    }
    static auto *const c_library =
        next_definition<std::size_t(iconv_t, char **, std::size_t *, char **, std::size_t *)>(
            "iconv");
    return c_library(decoder, in, in_left, out, out_left);
}

namespace {

// Runs a test's calls on a thread of its own, whose first call opens its converter.
template <class Calls> void on_a_new_thread(Calls calls)
{
    std::thread([&calls] {
        calls();
        open_error = conversion_error = 0;
        if (opened != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(opened);
        }
    }).join();
}

struct Shortage {
    const char *name;
    int open_error;
    int conversion_error;
    std::uint32_t error;
};

const Shortage SHORTAGES[] = {
    {"no_memory_to_open_the_converter", ENOMEM, 0, ERROR_NOT_ENOUGH_MEMORY},
    {"no_memory_to_convert", 0, ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    // A converter the C library lacks is another matter.
    {"no_such_converter", EINVAL, 0, ERROR_INVALID_PARAMETER},
};

class WithoutMemory : public testing::TestWithParam<Shortage> {};

// Each direction, on a thread of its own, whose first call opens its converter.
int (*const EITHER_DIRECTION[])() = {
    [] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A", 1, nullptr, 0); },
    [] {
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"A", 1, nullptr, 0, nullptr,
                                   nullptr);
    },
};

TEST_P(WithoutMemory, AnswersZeroSayingWhyEitherWay)
{
    const Shortage &shortage = GetParam();
    for (int (*const measure_a_letter)() : EITHER_DIRECTION) {
        int result = -1;
        std::uint32_t error = 0;
        on_a_new_thread([&] {
            open_error = shortage.open_error;
            conversion_error = shortage.conversion_error;
            result = measure_a_letter();
            error = GetLastError();
        });

        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, shortage.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Layer, WithoutMemory, testing::ValuesIn(SHORTAGES), NameOfCase());

// Once memory is back, so is the answer: nothing of the shortage is kept.
TEST(WithoutMemory, AnswersAgainOnceMemoryIsBack)
{
    int refused = -1;
    int answered = 0;
    on_a_new_thread([&] {
        open_error = ENOMEM;
        refused = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A", 1, nullptr, 0);
        open_error = 0;
        answered = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "A", 1, nullptr, 0);
    });

    EXPECT_EQ(refused, 0);
    EXPECT_EQ(answered, 1);
}

} // namespace
