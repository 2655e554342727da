// The platform services the programs question: Windows' MultiByteToWideChar
// and WideCharToMultiByte (the survey asks both, the probe the first), and
// the last-error code through which each says why it answered 0; and, for
// reports, what serves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What answers MultiByteToWideChar and WideCharToMultiByte: the system or C
// library, with its version where it tells one, and how each answer is made.
struct PlatformDescription {
    char name[64];
    const char *decoding;
    const char *encoding;
};

// What holds a thread, a handle or memory of its own: never copied.
struct NotCopied {
    NotCopied() = default;
    NotCopied(const NotCopied &) = delete;
    NotCopied &operator=(const NotCopied &) = delete;
};

// What a thread of run_on_new_thread() runs.
struct ThreadStart {
    void (*work)(void *);
    void *argument;
};

// What end_on_access_violation() writes and ends the process with.
inline const char *violation_line = nullptr;
inline std::size_t violation_line_size = 0;
inline int violation_status = 0;

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>

// What MultiByteToWideChar writes: one UTF-16 unit.
using Utf16Unit = WCHAR;

// Where the survey's --help sends its reader: what the zip holds beside it.
inline constexpr char READ_MORE[] = "README.txt, beside the program, says more.\n";

// A program that reads its command line reads it as typed, in UTF-16: its
// entry is wmain, which MinGW-w64's start-up (-municode) calls with what
// msvcrt's __wgetmainargs gives.
using ArgumentUnit = wchar_t;
#define PROGRAM_MAIN wmain

// The version the programs' manifest lets Windows tell (GetVersion is in every
// Windows the programs run on; Wine tells the version its prefix plays).
inline PlatformDescription describe_platform()
{
    PlatformDescription description = {"Windows ", "KERNEL32's MultiByteToWideChar",
                                       "KERNEL32's WideCharToMultiByte"};
    const DWORD version = GetVersion();
    const unsigned numbers[] = {LOBYTE(LOWORD(version)), HIBYTE(LOWORD(version)), HIWORD(version)};
    const char *const after[] = {".", ", build ", ""};
    char *at = description.name + 8;
    for (int n = 0; n < 3; ++n) {
        char digits[5];
        int count = 0;
        for (unsigned value = numbers[n]; count == 0 || value != 0; value /= 10) {
            digits[count++] = static_cast<char>('0' + value % 10);
        }
        while (count > 0) {
            *at++ = digits[--count];
        }
        for (const char *c = after[n]; *c != '\0'; ++c) {
            *at++ = *c;
        }
    }
    return description;
}

inline DWORD WINAPI start_thread(LPVOID given)
{
    const ThreadStart &start = *static_cast<ThreadStart *>(given);
    start.work(start.argument);
    return 0;
}

// A thread that runs one piece of work at a time, woken by an event, and
// waits between: for work that needs another thread, not a new one. Started
// at its first piece.
class HelperThread : NotCopied {
public:
    ~HelperThread()
    {
        if (thread_ != nullptr) {
            work_ = nullptr;
            SetEvent(asked_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (asked_ != nullptr) {
            CloseHandle(asked_);
        }
        if (done_ != nullptr) {
            CloseHandle(done_);
        }
    }

    // Runs work(argument) there and waits for it to end; false where no
    // thread could be had. The caller's last error stays as it was: starting
    // the thread sets it (CreateEventW to 0).
    bool run(void (*work)(void *), void *argument)
    {
        const DWORD last_error = GetLastError();
        if (thread_ == nullptr && !start()) {
            return false;
        }
        SetLastError(last_error);
        work_ = work;
        argument_ = argument;
        SetEvent(asked_);
        WaitForSingleObject(done_, INFINITE);
        return true;
    }

private:
    bool start()
    {
        asked_ = asked_ != nullptr ? asked_ : CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = done_ != nullptr ? done_ : CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (asked_ != nullptr && done_ != nullptr) {
            thread_ = CreateThread(nullptr, 0, serve, this, 0, nullptr);
        }
        return thread_ != nullptr;
    }

    static DWORD WINAPI serve(LPVOID given)
    {
        HelperThread &helper = *static_cast<HelperThread *>(given);
        for (;;) {
            WaitForSingleObject(helper.asked_, INFINITE);
            if (helper.work_ == nullptr) {
                return 0;
            }
            helper.work_(helper.argument_);
            SetEvent(helper.done_);
        }
    }

    HANDLE thread_ = nullptr;
    HANDLE asked_ = nullptr;
    HANDLE done_ = nullptr;
    void (*work_)(void *) = nullptr;
    void *argument_ = nullptr;
};

// Runs work(argument) on a thread of its own and waits for it to end; false
// where no thread could be had.
inline bool run_on_new_thread(void (*work)(void *), void *argument)
{
    ThreadStart start = {work, argument};
    const HANDLE thread = CreateThread(nullptr, 0, start_thread, &start, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

// Writes size bytes to a standard stream and flushes it: 0, or the errno of
// the failure. msvcrt calls a pipe whose reader went away EINVAL; it is EPIPE
// here, as elsewhere (Windows says 109 or 232 of it, Wine 233).
inline int write_whole(std::FILE *stream, const char *bytes, std::size_t size)
{
    errno = 0;
    SetLastError(0);
    if (std::fwrite(bytes, 1, size, stream) == size && std::fflush(stream) == 0) {
        return 0;
    }
    const DWORD why = GetLastError();
    if (why == ERROR_BROKEN_PIPE || why == ERROR_NO_DATA || why == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
    }
    return errno != 0 ? errno : EIO;
}

inline BOOL WINAPI on_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// From here on, Ctrl+C or Ctrl+Break ends the process with STATUS_CONTROL_C_EXIT,
// as Windows' own handler does, whatever the console (Wine's ends it with 0).
inline void fail_when_interrupted()
{
    SetConsoleCtrlHandler(on_interrupt, TRUE);
}

// The same memory seen twice: `writable`, which the survey writes, and
// `read_only`, which it gives the platform, which cannot write there; `size`
// bytes, and past them in the read-only view a page that cannot be read.
class TwoViews : NotCopied {
public:
    TwoViews() = default;
    ~TwoViews()
    {
        if (writable != nullptr) {
            UnmapViewOfFile(writable);
        }
        if (read_only != nullptr) {
            UnmapViewOfFile(read_only);
        }
    }

    // False where the views cannot be had.
    bool have(std::size_t size, std::size_t page)
    {
        const HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 static_cast<DWORD>(size + page), nullptr);
        if (memory == nullptr) {
            return false;
        }
        writable = static_cast<unsigned char *>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, size));
        read_only = static_cast<const unsigned char *>(
            MapViewOfFile(memory, FILE_MAP_READ, 0, 0, size + page));
        CloseHandle(memory); // the views keep it
        DWORD was = 0;
        return writable != nullptr && read_only != nullptr &&
               VirtualProtect(const_cast<unsigned char *>(read_only) + size, page, PAGE_NOACCESS,
                              &was) != 0;
    }

    unsigned char *writable = nullptr;
    const unsigned char *read_only = nullptr;
};

// Makes whole pages readable and writable again, or unreadable.
inline bool set_readable(void *pages, std::size_t size, bool readable)
{
    DWORD was = 0;
    return VirtualProtect(pages, size, readable ? PAGE_READWRITE : PAGE_NOACCESS, &was) != 0;
}

inline LONG WINAPI on_access_violation(EXCEPTION_POINTERS *exception)
{
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
        violation_line == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // Through the C library, whose text mode ends the line as every other.
    std::fwrite(violation_line, 1, violation_line_size, stdout);
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(violation_status));
}

// From here on, a read or write of memory that cannot be ends the process:
// what violation_line holds then goes to standard output (which the caller
// has flushed), and the status is `status`.
inline void end_on_access_violation(int status)
{
    violation_status = status;
    SetUnhandledExceptionFilter(on_access_violation);
}

#else

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

// Elsewhere the programs ask the platform's own converter through a layer of
// ours (src/posix/), under the Windows names, values and contract.
inline constexpr unsigned int CP_UTF8 = 65001;
inline constexpr std::uint32_t MB_ERR_INVALID_CHARS = 0x08;
inline constexpr std::uint32_t WC_ERR_INVALID_CHARS = 0x80;

// The last-error codes the layer sets, with Windows' values.
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_INVALID_FLAGS = 1004;
inline constexpr std::uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;

// What MultiByteToWideChar writes: one UTF-16 unit.
using Utf16Unit = char16_t;

// Where the survey's --help sends its reader.
inline constexpr char READ_MORE[] = "The manual page strict-utf8-conformance(1) says more.\n";

// A program's command line, as the system gives it.
using ArgumentUnit = char;
#define PROGRAM_MAIN main

// Releases what the layer keeps for the calling thread (its converters); made
// as each thread that run_on_new_thread() runs ends.
void release_thread_converter();

inline void *start_thread(void *given)
{
    const ThreadStart &start = *static_cast<ThreadStart *>(given);
    start.work(start.argument);
    release_thread_converter();
    return nullptr;
}

// The stack of each thread the programs start: what a call of the platform
// needs, with room to spare, so that the memory the programs need under a
// limit on their address space does not depend on the default (RLIMIT_STACK).
inline constexpr std::size_t THREAD_STACK = 256 * 1024;

// Starts start(argument) on a thread of its own; false where none could be
// had. A thread that was joined can still count against RLIMIT_NPROC for a
// moment: a start refused for that (EAGAIN) is tried again for up to a
// second, so that the same limit gives the same answer.
inline bool start_new_thread(pthread_t &thread, void *(*start)(void *), void *argument)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, THREAD_STACK);
    int refused = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        refused = pthread_create(&thread, &attributes, start, argument);
        if (refused != EAGAIN) {
            break;
        }
        const timespec a_millisecond = {0, 1000 * 1000};
        nanosleep(&a_millisecond, nullptr);
    }
    pthread_attr_destroy(&attributes);
    return refused == 0;
}

// Runs work(argument) on a thread of its own and waits for it to end; false
// where no thread could be had.
inline bool run_on_new_thread(void (*work)(void *), void *argument)
{
    ThreadStart start = {work, argument};
    pthread_t thread;
    if (!start_new_thread(thread, start_thread, &start)) {
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

// A thread that runs one piece of work at a time, signalled through a
// condition variable, and waits between: for work that needs another thread,
// not a new one. Started at its first piece.
class HelperThread : NotCopied {
public:
    ~HelperThread()
    {
        if (started_) {
            pthread_mutex_lock(&lock_);
            ending_ = true;
            pthread_cond_broadcast(&changed_);
            pthread_mutex_unlock(&lock_);
            pthread_join(thread_, nullptr);
        }
        pthread_cond_destroy(&changed_);
        pthread_mutex_destroy(&lock_);
    }

    // Runs work(argument) there and waits for it to end; false where no thread could be had.
    bool run(void (*work)(void *), void *argument)
    {
        if (!started_ && !(started_ = start_new_thread(thread_, serve, this))) {
            return false;
        }
        pthread_mutex_lock(&lock_);
        work_ = {work, argument};
        asked_ = true;
        pthread_cond_broadcast(&changed_);
        while (asked_) {
            pthread_cond_wait(&changed_, &lock_);
        }
        pthread_mutex_unlock(&lock_);
        return true;
    }

private:
    static void *serve(void *given)
    {
        HelperThread &helper = *static_cast<HelperThread *>(given);
        pthread_mutex_lock(&helper.lock_);
        for (;;) {
            while (!helper.asked_ && !helper.ending_) {
                pthread_cond_wait(&helper.changed_, &helper.lock_);
            }
            if (helper.ending_) {
                break;
            }
            pthread_mutex_unlock(&helper.lock_);
            helper.work_.work(helper.work_.argument);
            pthread_mutex_lock(&helper.lock_);
            helper.asked_ = false;
            pthread_cond_broadcast(&helper.changed_);
        }
        pthread_mutex_unlock(&helper.lock_);
        release_thread_converter();
        return nullptr;
    }

    pthread_t thread_{};
    bool started_ = false;
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
    ThreadStart work_ = {};
    bool asked_ = false;
    bool ending_ = false;
};

// Writes size bytes to a standard stream, past what its buffer holds: 0, or
// the errno of the failure. A non-blocking descriptor (as some CI runners
// hand their children) that is full is waited on, not taken as a failure.
inline int write_whole(std::FILE *stream, const char *bytes, std::size_t size)
{
    if (std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    const int descriptor = fileno(stream);
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written >= 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN) { // EWOULDBLOCK too, on every system the layer serves
            pollfd writable = {descriptor, POLLOUT, 0};
            poll(&writable, 1, -1);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// An interrupt ends the process by its signal, a failing status already.
inline void fail_when_interrupted() {}

// Converts input_length bytes of code_page text (any negative length: up to and
// including the first zero byte) to UTF-16. Writes at most output_capacity
// units to output; a capacity of 0 only measures. Returns the number of units,
// or 0 when the request fails, having set the last error to say why:
//   ERROR_NO_UNICODE_TRANSLATION  the input is not well-formed, or is cut short
//   ERROR_INSUFFICIENT_BUFFER     the units do not fit; nothing is written past the capacity
//   ERROR_INVALID_PARAMETER       a bad argument, or a code page that cannot be served
//   ERROR_NOT_ENOUGH_MEMORY       the converter, or room to convert, cannot be had
//   ERROR_INVALID_FLAGS           flags other than MB_ERR_INVALID_CHARS
extern "C" int MultiByteToWideChar(unsigned int code_page, std::uint32_t flags, const char *input,
                                   int input_length, Utf16Unit *output, int output_capacity);

// Converts input_length UTF-16 units (any negative length: up to and including
// the first zero unit) to code_page text. Writes at most output_capacity bytes
// to output, whole characters only; a capacity of 0 only measures. With flags
// WC_ERR_INVALID_CHARS a unit that is not well-formed UTF-16 (a surrogate not
// in a pair, the pair's partner past the length too) is refused; with flags 0
// each such unit is written as U+FFFD. default_char and used_default_char must
// be null. Returns the number of bytes, or 0 when the request fails, having set
// the last error to say why:
//   ERROR_NO_UNICODE_TRANSLATION  the input is not well-formed UTF-16
//   ERROR_INSUFFICIENT_BUFFER     the bytes do not fit; nothing is written past the capacity
//   ERROR_INVALID_PARAMETER       a bad argument, or a code page that cannot be served
//   ERROR_NOT_ENOUGH_MEMORY       the converter, or room to convert, cannot be had
//   ERROR_INVALID_FLAGS           flags other than those two
extern "C" int WideCharToMultiByte(unsigned int code_page, std::uint32_t flags,
                                   const Utf16Unit *input, int input_length, char *output,
                                   int output_capacity, const char *default_char,
                                   int *used_default_char);

// The calling thread's last-error code, as Windows keeps it: a call that
// succeeds leaves it as it was.
extern "C" std::uint32_t GetLastError();
extern "C" void SetLastError(std::uint32_t error);

// The C library, as it names itself where it does (glibc), and the form the layer
// decodes through.
PlatformDescription describe_platform();

// The same memory seen twice: `writable`, which the survey writes, and
// `read_only`, which it gives the platform, which cannot write there; `size`
// bytes, and past them in the read-only view a page that cannot be read.
class TwoViews : NotCopied {
public:
    TwoViews() = default;
    ~TwoViews()
    {
        if (writable != nullptr) {
            munmap(writable, size_ + page_);
        }
        if (read_only != nullptr) {
            munmap(const_cast<unsigned char *>(read_only), size_ + page_);
        }
    }

    // False where the views cannot be had.
    bool have(std::size_t size, std::size_t page)
    {
        size_ = size;
        page_ = page;
        return (have_through_mremap() || have_through_a_memfd()) && seal_read_only();
    }

    unsigned char *writable = nullptr;
    const unsigned char *read_only = nullptr;

private:
    // Shared anonymous memory, which mremap maps a second time: no file, so no
    // limit on file sizes holds it.
    bool have_through_mremap()
    {
        const std::size_t whole = size_ + page_;
        void *const both =
            mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (both == MAP_FAILED) {
            return false;
        }
        void *const read = mremap(both, 0, whole, MREMAP_MAYMOVE);
        if (read == MAP_FAILED) {
            munmap(both, whole);
            return false;
        }
        writable = static_cast<unsigned char *>(both);
        read_only = static_cast<const unsigned char *>(read);
        return true;
    }

    // Where mremap cannot map again (qemu's user mode cannot).
    bool have_through_a_memfd()
    {
        const int memory = memfd_create("strict-utf8-conformance", MFD_CLOEXEC);
        if (memory < 0) {
            return false;
        }
        const std::size_t whole = size_ + page_;
        void *const both = ftruncate(memory, static_cast<off_t>(whole)) == 0
                               ? mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0)
                               : MAP_FAILED;
        void *const read = both != MAP_FAILED
                               ? mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0)
                               : MAP_FAILED;
        close(memory); // the views keep it
        writable = both != MAP_FAILED ? static_cast<unsigned char *>(both) : nullptr;
        read_only = read != MAP_FAILED ? static_cast<const unsigned char *>(read) : nullptr;
        return writable != nullptr && read_only != nullptr;
    }

    bool seal_read_only() const
    {
        auto *const read = const_cast<unsigned char *>(read_only);
        return mprotect(read, size_, PROT_READ) == 0 &&
               mprotect(read + size_, page_, PROT_NONE) == 0;
    }

    std::size_t size_ = 0;
    std::size_t page_ = 0;
};

// Makes whole pages readable and writable again, or unreadable.
inline bool set_readable(void *pages, std::size_t size, bool readable)
{
    return mprotect(pages, size, readable ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}

inline void on_access_violation(int)
{
    if (violation_line != nullptr &&
        write(STDOUT_FILENO, violation_line, violation_line_size) < 0) {
        // The status says it all the same.
    }
    _exit(violation_status);
}

// From here on, a read or write of memory that cannot be ends the process:
// what violation_line holds then goes to standard output (which the caller
// has flushed), and the status is `status`.
inline void end_on_access_violation(int status)
{
    violation_status = status;
    struct sigaction action = {};
    action.sa_handler = on_access_violation;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

#endif

// The last-error codes the programs name, as Windows names them; "" for any
// other. Plain C strings: the probe's source, built by the CMake check with
// exceptions on, then needs nothing of the C++ runtime library.
constexpr const char *error_name(std::uint32_t code)
{
    struct Named {
        std::uint32_t code;
        const char *name;
    };
    constexpr Named NAMED[] = {
        {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
        {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
        {ERROR_INSUFFICIENT_BUFFER, "ERROR_INSUFFICIENT_BUFFER"},
        {ERROR_INVALID_FLAGS, "ERROR_INVALID_FLAGS"},
        {ERROR_NO_UNICODE_TRANSLATION, "ERROR_NO_UNICODE_TRANSLATION"},
    };
    for (const Named &named : NAMED) {
        if (named.code == code) {
            return named.name;
        }
    }
    return "";
}
