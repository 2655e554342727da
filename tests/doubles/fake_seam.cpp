// Joins a fake (tests/doubles/fake_platform.h) to a program where the platform's
// MultiByteToWideChar would be.
#include "fake_platform.h"
#include "platform.h"

#ifdef _WIN32

static_assert(sizeof(WCHAR) == sizeof(char16_t));

extern "C" int WINAPI fake_import(UINT code_page, DWORD flags, LPCCH input, int input_length,
                                  LPWSTR output, int output_capacity)
{
    return fake_multi_byte_to_wide_char(code_page, flags, input, input_length,
                                        reinterpret_cast<char16_t *>(output), output_capacity);
}

// The programs call the platform function through its import slot; fill the slot with the fake.
extern "C" decltype(&fake_import)
    const fake_import_slot __asm__("__imp__MultiByteToWideChar@24") = &fake_import;

// The last error is Windows' own.
void fake_set_last_error(unsigned long error)
{
    SetLastError(error);
}

// Windows keeps one a thread, whatever a rule asks.
void fake_keep_one_last_error_for_process() {}

// Fiber-local storage is looked up as it is first needed: Windows XP has none,
// and there no thread's end is told.
using FlsCallback = void(WINAPI *)(void *);
using FlsAllocFunction = DWORD(WINAPI *)(FlsCallback);
using FlsSetValueFunction = BOOL(WINAPI *)(DWORD, void *);
constexpr DWORD FLS_NONE = 0xFFFFFFFF; // FLS_OUT_OF_INDEXES

static void (*thread_ended)(void *) = nullptr;
static bool fls_looked_up = false;
static DWORD fls_index = FLS_NONE;
static FlsSetValueFunction fls_set_value = nullptr;

static void WINAPI on_fls_end(void *value)
{
    if (value != nullptr && thread_ended != nullptr) {
        thread_ended(value);
    }
}

template <class Function> static Function kernel32_function(const char *name)
{
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The survey waits for each thread it starts: no two threads look it up at once.
void fake_at_thread_end(void (*ended)(void *), void *value)
{
    thread_ended = ended;
    if (!fls_looked_up) {
        fls_looked_up = true;
        const auto fls_alloc = kernel32_function<FlsAllocFunction>("FlsAlloc");
        fls_set_value = kernel32_function<FlsSetValueFunction>("FlsSetValue");
        if (fls_alloc != nullptr && fls_set_value != nullptr) {
            fls_index = fls_alloc(on_fls_end);
        }
    }
    if (fls_index != FLS_NONE) {
        fls_set_value(fls_index, value);
    }
}

#else

extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity)
{
    return fake_multi_byte_to_wide_char(code_page, flags, input, input_length, output,
                                        output_capacity);
}

static thread_local std::uint32_t thread_last_error = 0;
// The survey waits for each thread it starts: no two threads set this at once.
static std::uint32_t process_last_error = 0;
static bool one_for_process = false;

static std::uint32_t &last_error()
{
    return one_for_process ? process_last_error : thread_last_error;
}

void fake_keep_one_last_error_for_process()
{
    one_for_process = true;
}

void fake_set_last_error(unsigned long error)
{
    last_error() = static_cast<std::uint32_t>(error);
}

extern "C" std::uint32_t GetLastError()
{
    return last_error();
}

extern "C" void SetLastError(std::uint32_t error)
{
    last_error() = error;
}

PlatformDescription describe_platform()
{
    return {"a test double of the platform", "tests/doubles", "tests/doubles"};
}

// The fake keeps nothing a thread must give back.
void release_thread_converter() {}

static void (*thread_ended)(void *) = nullptr;
static pthread_key_t thread_end_key;
static bool thread_end_key_made = false;

// The survey waits for each thread it starts: no two threads make the key at once.
void fake_at_thread_end(void (*ended)(void *), void *value)
{
    thread_ended = ended;
    if (!thread_end_key_made) {
        thread_end_key_made =
            pthread_key_create(&thread_end_key, [](void *given) { thread_ended(given); }) == 0;
    }
    if (thread_end_key_made) {
        pthread_setspecific(thread_end_key, value);
    }
}

#endif
