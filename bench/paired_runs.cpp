// Runs two commands alternately, RUNS times each, and prints on one line, in
// this order: the median wall time of each in microseconds, the median of the
// per-pair ratios of wall time (first / second), and the medians of each one's
// peak resident, private dirty and proportional (PSS) memory at exit, in KiB.
//
//   paired_runs RUNS PROGRAM [ARG...] -- PROGRAM [ARG...]
//
// The programs get this process's environment, with standard input, output
// and error on /dev/null. The order within a pair alternates, so that drift
// in the machine's speed falls on both alike.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

double seconds_to_run(const std::vector<char *> &argv, const posix_spawn_file_actions_t &streams)
{
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawn(&child, argv[0], &streams, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    int status;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        std::fprintf(stderr, "%s did not exit\n", argv[0]);
        std::exit(2);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The "Name:   N kB" fields of a /proc file, by name.
std::map<std::string, long> kib_fields(const std::string &path)
{
    std::map<std::string, long> fields;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            fields[line.substr(0, colon)] = std::strtol(line.c_str() + colon + 1, nullptr, 10);
        }
    }
    return fields;
}

// A field of fields; -1 where there is none.
long field(const std::map<std::string, long> &fields, const std::string &name)
{
    const auto found = fields.find(name);
    return found == fields.end() ? -1 : found->second;
}

struct Memory {
    long peak_resident = -1; // VmHWM: every page touched, shared libc pages among them
    long private_dirty = -1; // pages the process wrote, which no other process can share
    long proportional = -1;  // Pss: each shared page divided among the processes mapping it
};

// The memory of the program alone, read as it exits. (A parent's rusage is no
// good here: after a vfork or fork it includes the parent's pages.)
Memory memory_at_exit(const std::vector<char *> &argv)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) {
            dup2(null, fd);
        }
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0); // stopped after exec
    // Event stops (an exec, the exit) rather than SIGTRAPs, which are passed on.
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    Memory memory;
    int signal = 0;
    for (;;) {
        ptrace(PTRACE_CONT, child, nullptr, signal);
        waitpid(child, &status, 0);
        if (!WIFSTOPPED(status)) {
            break;
        }
        const int event = status >> 16;
        if (event != 0) {
            if (event == PTRACE_EVENT_EXIT) {
                const std::string proc = "/proc/" + std::to_string(child);
                const auto rollup = kib_fields(proc + "/smaps_rollup");
                memory.peak_resident = field(kib_fields(proc + "/status"), "VmHWM");
                memory.private_dirty = field(rollup, "Private_Dirty");
                memory.proportional = field(rollup, "Pss");
            }
            signal = 0;
        } else {
            signal = WSTOPSIG(status);
        }
    }
    if (!WIFEXITED(status) || memory.peak_resident < 0 || memory.private_dirty < 0 ||
        memory.proportional < 0) {
        std::fprintf(stderr, "%s did not exit\n", argv[0]);
        std::exit(2);
    }
    return memory;
}

template <class T> T median(std::vector<T> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

int main(int argc, char **argv)
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    std::vector<char *> commands[2];
    int which = 0;
    for (int n = 2; n < argc; ++n) {
        if (std::string(argv[n]) == "--" && which == 0) {
            which = 1;
        } else {
            commands[which].push_back(argv[n]);
        }
    }
    if (runs < 1 || commands[0].empty() || commands[1].empty()) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARG...] -- PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    for (auto &command : commands) {
        command.push_back(nullptr);
    }

    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);

    for (int n = 0; n < 5; ++n) { // warm the page cache and the loader's caches
        seconds_to_run(commands[0], streams);
        seconds_to_run(commands[1], streams);
    }
    std::vector<double> seconds[2];
    std::vector<double> ratios;
    for (long n = 0; n < runs; ++n) {
        double pair[2];
        const int first = static_cast<int>(n % 2);
        pair[first] = seconds_to_run(commands[first], streams);
        pair[1 - first] = seconds_to_run(commands[1 - first], streams);
        seconds[0].push_back(pair[0]);
        seconds[1].push_back(pair[1]);
        ratios.push_back(pair[0] / pair[1]);
    }
    std::vector<long> peak[2], private_dirty[2], proportional[2];
    for (int n = 0; n < 21; ++n) {
        for (int side = 0; side < 2; ++side) {
            const Memory memory = memory_at_exit(commands[side]);
            peak[side].push_back(memory.peak_resident);
            private_dirty[side].push_back(memory.private_dirty);
            proportional[side].push_back(memory.proportional);
        }
    }
    std::printf("%.1f %.1f %.4f %ld %ld %ld %ld %ld %ld\n", median(seconds[0]) * 1e6,
                median(seconds[1]) * 1e6, median(ratios), median(peak[0]), median(peak[1]),
                median(private_dirty[0]), median(private_dirty[1]), median(proportional[0]),
                median(proportional[1]));
}
