/*
 * Prepares and supervises one run of the shell. UserFolders creates a private home with its XDG
 * folders, child_options builds argv and a small environment from ShellOptions, start makes this
 * process a subreaper before spawning, and the destructor stops the shell if it is still running
 * and then waits for its whole process group. logs_ is declared before child_, so the log folder
 * exists before the child is started with files inside it.
 */
#include "sandbox/shell_run.h"

#include <cstdlib>

#include "sandbox/process_group.h"

namespace pos::sandbox {

UserFolders::UserFolders() {
    std::filesystem::create_directories(data_home());
    std::filesystem::create_directories(cache_home());
    std::filesystem::create_directories(home() / ".config");
    std::filesystem::create_directories(runtime_dir());
    // The runtime folder is made accessible to its owner only (mode 0700), as the XDG rules
    // require of XDG_RUNTIME_DIR.
    std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all);
}

std::vector<std::string> UserFolders::environment() const {
    return {"HOME=" + home().string(), "XDG_DATA_HOME=" + data_home().string(),
            "XDG_CACHE_HOME=" + cache_home().string(), "XDG_CONFIG_HOME=" + (home() / ".config").string(),
            "XDG_RUNTIME_DIR=" + runtime_dir().string()};
}

ChildOptions ShellRun::child_options(const ShellOptions& options, const UserFolders& user,
                                     const TempDir& logs) {
    ChildOptions child;
    child.argv.push_back(options.program.string());
    child.argv.insert(child.argv.end(), options.arguments.begin(), options.arguments.end());

    const char* path = std::getenv("PATH");
    child.environment = {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"), "LANG=C.UTF-8",
                         // No accessibility bus, no session bus to start or reach, settings in memory.
                         "NO_AT_BRIDGE=1",
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (user.runtime_dir() / "no-bus").string(),
                         "GSETTINGS_BACKEND=memory"};
    const auto folders = user.environment();
    child.environment.insert(child.environment.end(), folders.begin(), folders.end());
    if (!options.display.empty()) child.environment.push_back("DISPLAY=" + options.display);
    for (const auto& change : options.extra_environment) {
        // The name keeps its '=', so "GDK_SCALE=2" removes only entries that begin with
        // "GDK_SCALE=" and leaves "GDK_SCALE_FACTOR=..." in place.
        const auto name = change.substr(0, change.find('=') + 1);
        std::erase_if(child.environment, [&](const std::string& entry) { return entry.starts_with(name); });
        // Each change removes whatever came earlier under its name, so when two extra entries
        // share a name, the later one wins over the earlier one and over the defaults above.
        child.environment.push_back(change);
    }
    child.output_file = logs.path() / "stdout.log";
    child.error_file = logs.path() / "stderr.log";
    child.close_standard_error = options.close_standard_error;
    return child;
}

ChildProcess ShellRun::start(const ShellOptions& options, const UserFolders& user, const TempDir& logs) {
    // Before the start: a descendant orphaned at any moment of the run must come back here.
    become_subreaper();
    return ChildProcess(child_options(options, user, logs));
}

// start is handed logs_ while child_ is still being built; this works because logs_ is declared
// first and is therefore already constructed.
ShellRun::ShellRun(const ShellOptions& options, const UserFolders& user)
    : descendants_grace_(options.descendants_grace), child_(start(options, user, logs_)) {}

ShellRun::~ShellRun() {
    // The shell is reaped first, through its ChildProcess, so that its status is not taken below.
    if (child_.running()) child_.kill_and_wait();
    // The shell's pid is also the id of the group that it leads. This runs whether the shell ended
    // by itself or was killed above, and only after it was reaped.
    end_process_group(child_.pid(), descendants_grace_);
}

std::string ShellRun::standard_error() const { return read_output(logs_.path() / "stderr.log"); }
std::string ShellRun::standard_output() const { return read_output(logs_.path() / "stdout.log"); }

}  // namespace pos::sandbox
