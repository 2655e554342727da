// Makes the calls of both functions that bench/recording_seam.cpp wrote again,
// against the platform alone, as the survey made them: each input where it lay
// (modulo 64: the file is mapped at a page boundary), each output at its place
// past a 64-byte boundary, each on a thread of its kind. A thread that makes one run
// of calls is a fresh one, started for it and ended after, as the survey's
// fresh threads are; one that comes back is kept, as the survey's helper is;
// each opens its converter as it first calls. Prints the calls made and the
// sum of their answers. bench/run times it against the survey as whole
// processes, in alternating pairs.
//
//   replay CALLS-FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform.h"

namespace {

struct Record {
    std::uint32_t flags;
    std::int32_t length;
    std::int32_t capacity;
    std::uint32_t size;
    std::uint32_t thread;
    std::uint32_t output_residue; // LINE where no output is given
    std::uint32_t padding;
    std::uint32_t code_page;
    std::uint32_t function; // 0 MultiByteToWideChar, 1 WideCharToMultiByte
};
constexpr std::size_t RECORD = 9 * 4;
static_assert(sizeof(Record) == RECORD);

constexpr std::size_t LINE = 64;

// A buffer as large as any room the survey gives and writes into, past a line boundary.
Utf16Unit *output_at(std::uint32_t residue)
{
    static std::vector<Utf16Unit> output((std::size_t{9} << 20U) + LINE);
    const auto past = reinterpret_cast<std::uintptr_t>(output.data()) % LINE;
    char *const aligned = reinterpret_cast<char *>(output.data()) + (LINE - past) % LINE;
    return reinterpret_cast<Utf16Unit *>(aligned + residue);
}

struct Call {
    Record record;
    const char *bytes;
};

// A run of calls on one thread, and the sum of their answers.
struct Run {
    const Call *first;
    const Call *end;
    long answered = 0;
};

void make(void *given)
{
    Run &run = *static_cast<Run *>(given);
    for (const Call *call = run.first; call != run.end; ++call) {
        const Record &record = call->record;
        Utf16Unit *const output =
            record.output_residue < LINE ? output_at(record.output_residue) : nullptr;
        run.answered +=
            record.function == 0
                ? MultiByteToWideChar(record.code_page, record.flags, call->bytes, record.length,
                                      output, record.capacity)
                : WideCharToMultiByte(
                      record.code_page, record.flags,
                      static_cast<const Utf16Unit *>(static_cast<const void *>(call->bytes)),
                      record.length, static_cast<char *>(static_cast<void *>(output)),
                      record.capacity, nullptr, nullptr);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int file = argc == 2 ? open(argv[1], O_RDONLY) : -1;
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) {
        std::fputs("usage: replay CALLS-FILE\n", stderr);
        return 2;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto *const bytes =
        static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0));
    if (bytes == MAP_FAILED) {
        std::perror("mmap");
        return 2;
    }
    std::vector<Call> calls;
    for (std::size_t at = 0; at + RECORD <= size;) {
        Call call{};
        std::memcpy(&call.record, bytes + at, RECORD);
        call.bytes = bytes + at + RECORD + call.record.padding;
        at += RECORD + call.record.padding +
              call.record.size * (call.record.function == 0 ? 1 : sizeof(Utf16Unit));
        calls.push_back(call);
    }
    // The runs of calls, each on one thread; and how many runs each thread makes.
    std::vector<Run> runs;
    std::map<std::uint32_t, std::size_t> runs_of;
    for (const Call &call : calls) {
        if (runs.empty() || runs.back().end[-1].record.thread != call.record.thread) {
            runs.push_back({&call, &call + 1});
            ++runs_of[call.record.thread];
        } else {
            runs.back().end = &call + 1;
        }
    }
    const std::uint32_t main_thread = calls.empty() ? 0 : calls.front().record.thread;
    std::map<std::uint32_t, std::unique_ptr<HelperThread>> kept;
    long answered = 0;
    bool threads = true;
    for (Run &run : runs) {
        const std::uint32_t thread = run.first->record.thread;
        if (thread == main_thread) {
            make(&run);
        } else if (runs_of[thread] == 1) {
            threads = run_on_new_thread(make, &run) && threads;
        } else {
            std::unique_ptr<HelperThread> &helper = kept[thread];
            if (helper == nullptr) {
                helper = std::make_unique<HelperThread>();
            }
            threads = helper->run(make, &run) && threads;
        }
        answered += run.answered;
    }
    std::printf("%zu %ld\n", calls.size(), answered);
    return threads ? 0 : 1;
}
