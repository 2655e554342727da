// On Windows a write to a pipe nobody reads, or past a file-size limit, fails
// with an error. Make it fail the same way here, so that a program ends by its
// own exit status rather than by SIGPIPE or SIGXFSZ. Linked into every POSIX
// program of ours, with the platform layer or a test double of it.
#include <csignal>

namespace {

[[gnu::constructor]] void make_failed_writes_return_errors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace
