#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/linux/pipe_drain.h"
#include "platform/linux/unique_fd.h"
#include "platform/process.h"

namespace pos::platform {
namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Both ends close on exec: the child gets its copy of the write end only as a standard stream,
// and no other child started meanwhile gets one at all (which would keep the pipe from ending).
std::expected<Pipe, int> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::unexpected<OsError> os_error(int code) { return std::unexpected(OsError::from_code(code)); }

}  // namespace

std::expected<CapturedOutput, OsError> run_captured(std::string_view program,
                                                    std::span<const std::string> arguments,
                                                    const ProgramSearch& search) {
    const auto file = find_program(program, search);
    if (!file) return std::unexpected(file.error());

    UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null_input) return os_error(errno);
    auto output = make_pipe();
    if (!output) return os_error(output.error());
    auto error = make_pipe();
    if (!error) return os_error(error.error());

    // The child knows itself by the name it was asked for, not by the folder it was found in.
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.emplace_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    auto child =
        ChildProcess::spawn(*file, argv, {null_input.get(), output->write_end.get(), error->write_end.get()});
    if (!child) return os_error(child.error());

    // Only the child may hold the write ends now, or the pipes would never report their end.
    null_input.reset();
    output->write_end.reset();
    error->write_end.reset();

    auto drained = drain_pipes(std::move(output->read_end), std::move(error->read_end));
    // Waited for on every path: a broken read still ends with the child reaped, and since its
    // pipes are closed by now it cannot block on them.
    const auto exit_code = child->wait();
    if (!drained) return os_error(drained.error());
    if (!exit_code) return os_error(exit_code.error());
    return CapturedOutput{*exit_code, std::move(drained->first), std::move(drained->second)};
}

}  // namespace pos::platform
