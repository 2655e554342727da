/*
 * Runs a command in a forked child with chosen standard streams and limits, and gathers what it
 * wrote and how it ended. run_child has prepare open the streams in the parent, where a failure
 * can still throw, and then forks. The child moves those descriptors to 0, 1 and 2 in
 * become_child, applies the limits and calls execve. The parent meanwhile polls for the child's
 * end, draining an output that could fill, and reads the files back afterwards. Descriptor objects
 * own what prepare opens, and close-on-exec keeps the originals out of the program.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Past this a child has hung: the whole survey, built with the sanitizers, on a
// machine of two cores busy with other tests, takes well under it.
constexpr auto TIME_LIMIT = std::chrono::seconds(300);

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

int checked(int result, const char *what)
{
    if (result == -1) {
        fail(what);
    }
    return result;
}

// Closes its descriptor when it goes; -1 holds none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    // Releasing first makes self-move harmless: with 5 held, release leaves -1, so reset closes
    // nothing and stores 5 again.
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(-1); }

    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (fd_ != -1) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Pipe make_pipe()
{
    int ends[2];
    // Without O_CLOEXEC the program would inherit the read end of its own output pipe and count as
    // a reader of it.
    checked(pipe2(ends, O_CLOEXEC), "pipe2");
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// An unnamed temporary file, open for reading and writing; optionally also a
// read-only descriptor of the same file.
Descriptor make_temporary_file(Descriptor *read_only = nullptr)
{
    const char *directory = std::getenv("TMPDIR");
    std::string path =
        std::string(directory != nullptr ? directory : "/tmp") + "/probe-test-XXXXXX";
    // mkostemp replaces the six X's in place, so path holds the real name for the open and unlink
    // below.
    Descriptor file(checked(mkostemp(path.data(), O_CLOEXEC), "mkostemp"));
    if (read_only != nullptr) {
        read_only->reset(checked(open(path.c_str(), O_RDONLY | O_CLOEXEC), "open"));
    }
    // Only after the second open, which needs the name. The file itself lasts until its last
    // descriptor closes, so nothing stays in the directory.
    unlink(path.c_str());
    return file;
}

// Reads from offset 0 with pread, because the child's writes have moved the file offset that its
// descriptor shares with the parent's. A file of 5000 bytes takes reads of 4096 at 0, 904 at 4096
// and 0 at 5000.
std::string read_file(int fd)
{
    std::string contents;
    char buffer[4096];
    ssize_t count;
    while ((count = pread(fd, buffer, sizeof buffer, static_cast<off_t>(contents.size()))) > 0) {
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    checked(static_cast<int>(count), "pread");
    return contents;
}

// Appends what is in the pipe or terminal now, without waiting for the last writer to
// close it: a daemon the child started (a wineserver, say) may hold it open. A
// terminal whose last writer is gone reads as EIO.
void read_available(int fd, std::string &contents)
{
    // Affects the parent's side only: the child's end of the pipe or terminal is a separate open
    // file description, so its writes still block.
    checked(fcntl(fd, F_SETFL, O_NONBLOCK), "fcntl");
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    if (count == -1 && errno != EAGAIN && errno != EIO) {
        fail("read");
    }
}

// Writes until the pipe refuses more and returns the number of bytes put in. O_NONBLOCK stays set
// on the open file description, which the child's copy shares, so the child's own writes meet
// EAGAIN too. The read end must be open meanwhile, or write fails with EPIPE.
std::size_t fill_pipe(int fd)
{
    checked(fcntl(fd, F_SETFL, O_NONBLOCK), "fcntl");
    const std::string filler(4096, '.');
    std::size_t filled = 0;
    ssize_t count;
    while ((count = write(fd, filler.data(), filler.size())) > 0) {
        filled += static_cast<std::size_t>(count);
    }
    if (errno != EAGAIN) {
        fail("write");
    }
    return filled;
}

struct Terminal {
    Descriptor controller; // the side a terminal emulator would hold
    Descriptor device;
};

// The device can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the
// driver's controlling terminal. Raw mode turns off output processing, which could otherwise turn
// a written "\n" into "\r\n".
Terminal make_terminal()
{
    Descriptor controller(checked(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), "posix_openpt"));
    checked(grantpt(controller.get()), "grantpt");
    checked(unlockpt(controller.get()), "unlockpt");
    Descriptor device(
        checked(open(ptsname(controller.get()), O_RDWR | O_NOCTTY | O_CLOEXEC), "open"));
    termios settings{};
    checked(tcgetattr(device.get(), &settings), "tcgetattr");
    cfmakeraw(&settings);
    checked(tcsetattr(device.get(), TCSANOW, &settings), "tcsetattr");
    return {std::move(controller), std::move(device)};
}

// The result points into the given strings, which must outlive it and stay unchanged. The null at
// the end is how execve finds the end of a list.
std::vector<char *> pointers_to(const std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (const std::string &s : strings) {
        pointers.push_back(const_cast<char *>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The child's standard streams, as the parent prepares them.
struct Streams {
    Descriptor input;  // -1: closed
    Descriptor output; // -1: closed
    Descriptor error;
    Descriptor output_read_back; // where the output can be read afterwards
    Descriptor terminal_held;    // keeps a terminal from hanging up when the child closes it
    // Bytes fill_pipe put in ahead of the child's, to be cut from what is read back.
    std::size_t output_filler = 0;
};

// A stream left at -1 here is one that become_child closes.
Streams prepare(const Surroundings &surroundings)
{
    Streams streams;
    switch (surroundings.input) {
    case Input::null_device:
        streams.input.reset(checked(open("/dev/null", O_RDONLY | O_CLOEXEC), "open"));
        break;
    case Input::closed:
        break;
    case Input::pipe_with_data: {
        Pipe pipe = make_pipe();
        const char data[] = "\x82\xA0\x82\xA2\x82\xA4\nNG\n";
        // These 10 bytes, without the terminating zero, fit in an empty pipe, so the write does
        // not wait for a reader. The write end closes with this block, and the child then reads
        // end of file after them.
        checked(static_cast<int>(write(pipe.write_end.get(), data, sizeof data - 1)), "write");
        streams.input = std::move(pipe.read_end);
        break;
    }
    }

    switch (surroundings.output) {
    case Output::pipe: {
        Pipe pipe = make_pipe();
        streams.output = std::move(pipe.write_end);
        streams.output_read_back = std::move(pipe.read_end);
        break;
    }
    case Output::regular_file:
    case Output::file_over_size_limit:
        streams.output = make_temporary_file();
        // A second descriptor, since run_child closes streams.output after the fork and still has
        // to read the file.
        streams.output_read_back.reset(
            checked(fcntl(streams.output.get(), F_DUPFD_CLOEXEC, 3), "fcntl"));
        break;
    case Output::closed:
        break;
    case Output::read_only_file:
        // The child gets the read-only descriptor, on which write fails with EBADF; the writable
        // one stays with the parent for reading back.
        streams.output_read_back = make_temporary_file(&streams.output);
        break;
    case Output::full_device:
        streams.output.reset(checked(open("/dev/full", O_WRONLY | O_CLOEXEC), "open"));
        break;
    case Output::pipe_without_reader:
        // The temporary Pipe closes its read end at the end of this statement, before the child
        // exists.
        streams.output = std::move(make_pipe().write_end);
        break;
    case Output::socket_without_peer: {
        int ends[2];
        checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), "socketpair");
        close(ends[1]);
        streams.output.reset(ends[0]);
        break;
    }
    case Output::full_non_blocking_pipe:
    case Output::slow_non_blocking_pipe: {
        Pipe pipe = make_pipe();
        streams.output_filler = fill_pipe(pipe.write_end.get());
        // Lets the slow reader in run_child find the pipe empty without blocking there, which
        // would hold up its check of the deadline.
        checked(fcntl(pipe.read_end.get(), F_SETFL, O_NONBLOCK), "fcntl");
        streams.output = std::move(pipe.write_end);
        streams.output_read_back = std::move(pipe.read_end);
        break;
    }
    case Output::terminal: {
        Terminal terminal = make_terminal();
        streams.terminal_held.reset(
            checked(fcntl(terminal.device.get(), F_DUPFD_CLOEXEC, 3), "fcntl"));
        streams.output = std::move(terminal.device);
        streams.output_read_back = std::move(terminal.controller);
        break;
    }
    case Output::hung_up_terminal:
        // The controller closes with the temporary Terminal, and that hangs up the device.
        streams.output = std::move(make_terminal().device);
        break;
    }
    // A file never fills as a pipe would, so standard error can wait until the child has ended.
    streams.error = make_temporary_file();
    return streams;
}

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_child(const Streams &streams, const Surroundings &surroundings,
                               char *const argv[], char *const envp[])
{
    const int wanted[] = {streams.input.get(), streams.output.get(), streams.error.get()};
    // Lift every source above 2 first, so that no dup2 overwrites another's source.
    int sources[3];
    for (int n = 0; n < 3; ++n) {
        // F_DUPFD gives the lowest free number from 3 up, without close-on-exec. If the output sat
        // at 0, for example, dup2 for the input would otherwise replace it.
        sources[n] = wanted[n] == -1 ? -1 : fcntl(wanted[n], F_DUPFD, 3);
    }
    for (int n = 0; n < 3; ++n) {
        if (sources[n] == -1) {
            close(n);
        } else {
            dup2(sources[n], n);
            // The lifted copy would survive execve, so it is closed by hand; the originals go by
            // close-on-exec.
            close(sources[n]);
        }
    }
    // The child meets these signals as a process started from a shell would.
    signal(SIGPIPE, SIG_DFL);
    // An ignored signal stays ignored across execve, so a driver that ignores it would otherwise
    // pass that on.
    signal(SIGXFSZ, SIG_DFL);
    if (surroundings.output == Output::file_over_size_limit || surroundings.no_file_growth) {
        // The limit covers regular files, and standard error is one, so with it the child cannot
        // write there either. Pipes and terminals are not affected.
        const rlimit no_growth{0, 0};
        setrlimit(RLIMIT_FSIZE, &no_growth);
    }
    if (surroundings.memory_limit != 0) {
        const rlimit memory{surroundings.memory_limit, surroundings.memory_limit};
        setrlimit(RLIMIT_AS, &memory);
    }
    if (surroundings.process_limit != 0) {
        // RLIMIT_NPROC counts the processes of a real user, so a fresh user starts with this child
        // alone. Driver process 4321 gives user 104321. The groups go first, because after setuid
        // the process may no longer change them.
        if (geteuid() == 0) {
            // A user no other process has, the driver's process ID above 100000.
            const auto user = static_cast<uid_t>(100000 + getppid());
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
                _exit(126);
            }
        }
        const rlimit processes{surroundings.process_limit, surroundings.process_limit};
        setrlimit(RLIMIT_NPROC, &processes);
    }
    // argv[0] is used as a path, with no search of PATH. A failure shows up in the parent as exit
    // status 127, and a failed change of user as 126.
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

bool output_accepts_writes(Output output)
{
    // Both non-blocking pipes count as refusing, since they are full when the child starts.
    return output == Output::pipe || output == Output::regular_file || output == Output::terminal;
}

Outcome run_child(const std::vector<std::string> &command, const Surroundings &surroundings)
{
    if (command.empty()) {
        throw std::invalid_argument("no command to run");
    }
    Streams streams = prepare(surroundings);
    std::vector<std::string> arguments = command;
    arguments.insert(arguments.end(), surroundings.arguments.begin(), surroundings.arguments.end());
    // Taken once arguments is complete, as a later insert could move the strings. Both lists are
    // built before the fork because the child must not allocate memory.
    const std::vector<char *> argv = pointers_to(arguments);
    const std::vector<char *> envp = pointers_to(surroundings.environment);

    const pid_t child = checked(fork(), "fork");
    if (child == 0) {
        become_child(streams, surroundings, argv.data(), envp.data());
    }
    streams.input.reset(-1);
    streams.output.reset(-1);

    Outcome outcome;
    // A pipe or terminal is read while the child runs, so that it never fills.
    const bool read_while_running =
        surroundings.output == Output::pipe || surroundings.output == Output::terminal;
    const bool slow = surroundings.output == Output::slow_non_blocking_pipe;
    bool interrupted = false;
    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + TIME_LIMIT;
    // WNOHANG returns 0 while the child runs; once it has ended, the call reaps it and fills
    // status.
    while (checked(waitpid(child, &status, WNOHANG), "waitpid") == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The blocking wait then reaps the child, and timed_out tells this SIGKILL from one
            // sent by something else.
            kill(child, SIGKILL);
            checked(waitpid(child, &status, 0), "waitpid");
            outcome.timed_out = true;
            break;
        }
        // Sent at most once. Inside this loop outcome.output grows only for a pipe, a terminal or
        // the slow pipe, so the signal depends on one of those.
        if (surroundings.interrupted && !interrupted && !outcome.output.empty()) {
            kill(child, SIGINT);
            interrupted = true;
        }
        if (slow) {
            // A page every 20 ms, from 200 ms on: the child meets a full pipe many times.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200)) {
                char page[4096];
                const ssize_t count = read(streams.output_read_back.get(), page, sizeof page);
                if (count > 0) {
                    outcome.output.append(page, static_cast<std::size_t>(count));
                }
            }
        } else if (read_while_running) {
            pollfd ready = {streams.output_read_back.get(), POLLIN, 0};
            // Returns as soon as there is output, or after 2 ms. Its result is not needed, because
            // read_available accepts finding nothing.
            poll(&ready, 1, 2);
            read_available(ready.fd, outcome.output);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    outcome.exited = WIFEXITED(status);
    // WEXITSTATUS has meaning only after a normal exit; -1 lies outside the 0 to 255 it can give.
    outcome.exit_status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

    switch (surroundings.output) {
    case Output::pipe:
    case Output::terminal:
        // Picks up what the child wrote between the last read in the loop and its end.
        read_available(streams.output_read_back.get(), outcome.output);
        break;
    case Output::full_non_blocking_pipe:
    case Output::slow_non_blocking_pipe:
        read_available(streams.output_read_back.get(), outcome.output);
        // A pipe keeps order, so the filler comes first: with 65536 bytes of it and 10 from the
        // child, 65546 are read and the last 10 kept. A child that wrote nothing leaves an empty
        // string.
        outcome.output = outcome.output.substr(streams.output_filler);
        break;
    case Output::regular_file:
    case Output::read_only_file:
    case Output::file_over_size_limit:
        outcome.output = read_file(streams.output_read_back.get());
        break;
    // The remaining outputs have no descriptor to read back, so outcome.output stays empty.
    default:
        break;
    }
    outcome.error = read_file(streams.error.get());
    return outcome;
}
