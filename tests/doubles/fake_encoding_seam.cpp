// Joins the fake encoder (tests/doubles/fake_platform.h) to a program where the
// platform's WideCharToMultiByte would be, as fake_seam.cpp joins the fake of
// MultiByteToWideChar: for the survey, which asks both.
#include "fake_platform.h"
#include "platform.h"

#ifdef _WIN32

extern "C" int WINAPI fake_encoding_import(UINT code_page, DWORD flags, LPCWCH input,
                                           int input_length, LPSTR output, int output_capacity,
                                           LPCCH default_char, LPBOOL used_default_char)
{
    return fake_wide_char_to_multi_byte(
        code_page, flags, static_cast<const char16_t *>(static_cast<const void *>(input)),
        input_length, output, output_capacity, default_char,
        static_cast<int *>(static_cast<void *>(used_default_char)));
}

// The survey calls the platform function through its import slot; fill the slot with the fake.
extern "C" decltype(&fake_encoding_import) const
    fake_encoding_import_slot __asm__("__imp__WideCharToMultiByte@32") = &fake_encoding_import;

#else

extern "C" int WideCharToMultiByte(unsigned int code_page, std::uint32_t flags,
                                   const Utf16Unit *input, int input_length, char *output,
                                   int output_capacity, const char *default_char,
                                   int *used_default_char)
{
    return fake_wide_char_to_multi_byte(code_page, flags, input, input_length, output,
                                        output_capacity, default_char, used_default_char);
}

#endif
