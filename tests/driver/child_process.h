// Runs a program as a child process in a chosen surrounding and collects what it leaves.
#pragma once

#include <string>
#include <vector>

enum class Input {
    null_device,
    closed,
    pipe_with_data,
};

enum class Output {
    pipe,
    regular_file,
    closed,
    read_only_file,
    full_device,            // /dev/full: every write fails with ENOSPC
    pipe_without_reader,    // EPIPE, and SIGPIPE unless ignored
    socket_without_peer,    // the same on a socket
    file_over_size_limit,   // RLIMIT_FSIZE 0: EFBIG, and SIGXFSZ unless ignored
    full_non_blocking_pipe, // EAGAIN
    slow_non_blocking_pipe, // EAGAIN until the reader, which starts late and reads a little at a
                            // time, makes room
    terminal,               // a pseudo-terminal, raw, so that bytes pass as written
    hung_up_terminal,       // one whose other side is gone: EIO
};

// True where a write to the output succeeds.
bool output_accepts_writes(Output output);

struct Surroundings {
    std::vector<std::string> arguments;   // after the program name
    std::vector<std::string> environment; // NAME=VALUE, the child's whole environment
    Input input = Input::null_device;
    Output output = Output::pipe;
    unsigned long memory_limit = 0; // RLIMIT_AS in bytes; 0: none
    bool no_file_growth = false;    // RLIMIT_FSIZE 0, whatever the output
    // RLIMIT_NPROC; 0: none. A driver run as root, whom the limit does not
    // bind, runs the child as a user of its own, which must be able to read
    // and run the program.
    unsigned long process_limit = 0;
    // SIGINT once the child has written something, as Ctrl+C at a console sends it.
    bool interrupted = false;
};

struct Outcome {
    std::string output; // what reached standard output, where it can be read back at all
    std::string error;  // what reached standard error
    bool exited = false;
    int exit_status = -1;   // when exited
    int signal = 0;         // when killed by a signal
    bool timed_out = false; // killed by the driver
};

// command: the program, preceded by whatever runs it (an emulator, say).
Outcome run_child(const std::vector<std::string> &command, const Surroundings &surroundings);
