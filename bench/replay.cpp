// Makes the calls that bench/recording_seam.cpp wrote again, against the
// platform alone, and prints how long they took in microseconds: the floor
// that the survey's own work stands on. Its loop is replay_calls(), which
// callgrind can count alone.
//
//   replay CALLS-FILE
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform.h"

namespace {

struct Record {
    std::uint32_t flags;
    std::int32_t length;
    std::int32_t capacity;
    std::uint32_t size;
    const char *bytes;
};

// A buffer as large as any room the survey gives and writes into.
std::vector<Utf16Unit> output(std::size_t{9} << 20U);

[[gnu::noinline]] long replay_calls(const std::vector<Record> &records)
{
    long answered = 0;
    for (const Record &record : records) {
        const bool converting = record.capacity > 0;
        answered += MultiByteToWideChar(CP_UTF8, record.flags, record.bytes, record.length,
                                        converting ? output.data() : nullptr, record.capacity);
    }
    return answered;
}

} // namespace

int main(int argc, char **argv)
{
    std::FILE *file = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr) {
        std::fputs("usage: replay CALLS-FILE\n", stderr);
        return 2;
    }
    std::vector<char> bytes;
    char chunk[1 << 16];
    for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    std::fclose(file);
    std::vector<Record> records;
    for (std::size_t at = 0; at + 16 <= bytes.size();) {
        Record record{};
        std::memcpy(&record, bytes.data() + at, 16);
        record.bytes = bytes.data() + at + 16;
        at += 16 + record.size;
        records.push_back(record);
    }
    // Zero-terminated inputs are read to their zero, which the file holds.
    const auto start = std::chrono::steady_clock::now();
    const long answered = replay_calls(records);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.0f %zu %ld\n", std::chrono::duration<double, std::micro>(elapsed).count(),
                records.size(), answered);
    return 0;
}
