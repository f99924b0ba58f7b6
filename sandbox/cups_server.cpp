/*
 * Runs a private cupsd. The constructor writes its folder tree and configuration under the
 * temporary folder, spawns the daemon in the foreground, and polls its domain socket until it
 * accepts connections. It then points CUPS_SERVER and cupsSetServer at that socket, and the
 * destructor stops the daemon and restores both. Queue changes go through the lpadmin and
 * cupsreject tools, run with an environment naming the socket. Queries open a fresh HTTP
 * connection per call through the client library. pid_ is -1 whenever no daemon is known to run,
 * so stop can be called repeatedly, and failures throw with the daemon's log appended.
 */
#include "sandbox/cups_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "sandbox/run_tool.h"
#include "support/percent_encoding.h"

// The process environment, passed on whole to posix_spawn and copied, minus CUPS_SERVER, by
// environment().
extern char** environ;

namespace pos::sandbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An absolute path, because posix_spawn (unlike posix_spawnp) does not search PATH.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
// The daemon's helper programs (cups-exec starts every backend) come from the installed server.
constexpr const char* kCupsDaemonHelpers = "/usr/lib/cups/daemon";

// Deleter for connect_to's result, so the connection closes when a query leaves scope, also when
// it throws.
struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// A file that is missing or unreadable yields an empty string, so log() works even before cupsd
// has written anything.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Connects and closes at once. Any failure, whether no socket file yet, a refused connection or no
// descriptor, counts as not listening. The constructor has already rejected paths that do not fit
// sun_path, and the zeroed struct keeps the terminator.
bool accepts_connections(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

// dir_ is declared before address_, so the folder exists when the socket path is built from it.
CupsServer::CupsServer() : address_((dir_.path() / "cups.sock").string()) {
    // sun_path must hold the path plus its terminating zero, so a path exactly as long as sun_path
    // is already rejected.
    if (address_.size() >= sizeof(sockaddr_un::sun_path)) {
        throw std::runtime_error("temporary folder too deep for a domain socket: " + address_);
    }
    write_configuration();
    start();

    // Read before setenv overwrites it. When the variable was unset this stays empty, and the
    // destructor then removes the variable instead of restoring it.
    if (const char* previous = std::getenv("CUPS_SERVER")) previous_server_ = previous;
    ::setenv("CUPS_SERVER", address_.c_str(), 1);
    cupsSetServer(address_.c_str());
}

CupsServer::~CupsServer() {
    // Stops the daemon first, while the client settings still name it, then restores them.
    stop();
    if (previous_server_) {
        ::setenv("CUPS_SERVER", previous_server_->c_str(), 1);
    } else {
        ::unsetenv("CUPS_SERVER");
    }
    cupsSetServer(nullptr);  // back to what the environment and client.conf say
}

// Builds the layout that cups-files.conf names. It expects a fresh folder, because
// create_directory_symlink and copy_file both throw if their target already exists.
void CupsServer::write_configuration() const {
    const fs::path root = dir_.path();
    for (const char* folder : {"etc/ppd", "etc/ssl", "spool/tmp", "cache", "state", "log", "bin/backend"}) {
        fs::create_directories(root / folder);
    }
    // ServerBin points into the temporary folder, so the daemon's helpers are reached through this
    // link to the installed ones.
    fs::create_directory_symlink(kCupsDaemonHelpers, root / "bin/daemon");
    // A backend that only its owner may read runs as root, so it can read the private spool.
    const fs::path backend = root / "bin/backend/socket";
    fs::copy_file(CUPS_SOCKET_BACKEND, backend);
    fs::permissions(backend, fs::perms::owner_all);

    const std::string r = root.string();
    // Every path the daemon writes or reads points inside the temporary folder, so nothing of the
    // system's own server is touched.
    dir_.write_file("cups-files.conf", "ServerRoot " + r +
                                           "/etc\n"
                                           "RequestRoot " +
                                           r +
                                           "/spool\n"
                                           "TempDir " +
                                           r +
                                           "/spool/tmp\n"
                                           "CacheDir " +
                                           r +
                                           "/cache\n"
                                           "StateDir " +
                                           r +
                                           "/state\n"
                                           "ServerBin " +
                                           r +
                                           "/bin\n"
                                           "ErrorLog " +
                                           r +
                                           "/log/error_log\n"
                                           "AccessLog " +
                                           r +
                                           "/log/access_log\n"
                                           "PageLog " +
                                           r +
                                           "/log/page_log\n"
                                           "Printcap " +
                                           r +
                                           "/state/printcap\n"
                                           "SystemGroup root\n"
                                           "FileDevice No\n"
                                           "CreateSelfSignedCerts no\n");
    // Only processes of this user can reach the socket in the private folder, so every request is
    // allowed and no job detail is hidden from whoever asks.
    dir_.write_file("cupsd.conf", "Listen " + address_ +
                                      "\n"
                                      "LogLevel info\n"
                                      "MaxLogSize 0\n"
                                      "Browsing No\n"
                                      "BrowseLocalProtocols none\n"
                                      "DefaultAuthType None\n"
                                      "DefaultEncryption Never\n"
                                      "WebInterface No\n"
                                      "PreserveJobHistory Yes\n"
                                      "<Location />\n"
                                      "  Order allow,deny\n"
                                      "  Allow all\n"
                                      "</Location>\n"
                                      "<Policy default>\n"
                                      "  JobPrivateAccess all\n"
                                      "  JobPrivateValues none\n"
                                      "  SubscriptionPrivateAccess all\n"
                                      "  SubscriptionPrivateValues none\n"
                                      "  <Limit All>\n"
                                      "    Order deny,allow\n"
                                      "  </Limit>\n"
                                      "</Policy>\n");
}

// -f keeps cupsd in the foreground, so pid_ is the daemon itself and can be waited for and
// signalled. -c and -s name the two files that write_configuration produced. The argument strings
// live until posix_spawn returns.
void CupsServer::start() {
    const std::string conf = (dir_.path() / "cupsd.conf").string();
    const std::string files_conf = (dir_.path() / "cups-files.conf").string();
    const std::string output = (dir_.path() / "log/cupsd.out").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null and stdout goes to log/cupsd.out with mode 0600.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open onto descriptor 1, so stderr lands in the same file as stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn takes char* const*, hence the cast; the strings are not written.
    const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files_conf.c_str(), nullptr};
    const int spawned =
        ::posix_spawn(&pid_, kCupsd, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // No child exists, so stop and the destructor must find nothing to kill.
        pid_ = -1;
        throw std::system_error(spawned, std::generic_category(), "cannot start cupsd");
    }
    wait_until_listening();
}

// Polls every 10 ms for up to 30 s. When the constructor throws, the destructor never runs, so
// each failure path here must leave no child behind. An early exit is reaped by waitpid, and a
// timeout goes through stop.
void CupsServer::wait_until_listening() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!accepts_connections(address_)) {
        int status;
        // WNOHANG returns 0 while the child runs, and returns its pid once it has ended and is
        // reaped.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("cupsd ended at start:\n" + log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("cupsd did not start listening:\n" + log());
        }
        std::this_thread::sleep_for(10ms);
    }
}

// Asks with SIGTERM and polls every 10 ms for 20 s, then falls back to SIGKILL and a blocking
// wait. A waitpid error (-1) also ends the loop. Setting pid_ to -1 makes later calls, including
// the destructor's, do nothing.
void CupsServer::stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
}

// Drops every existing CUPS_SERVER entry and appends this server's, so the child sees exactly one.
// For example, CUPS_SERVER=localhost in the parent becomes CUPS_SERVER=<socket path>.
std::vector<std::string> CupsServer::environment() const {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("CUPS_SERVER=")) entries.emplace_back(*entry);
    }
    entries.push_back("CUPS_SERVER=" + address_);
    return entries;
}

// A nonzero exit throws with the command line, the tool's output and the daemon's log. The
// trailing space after each argument separates the command from "failed:".
void CupsServer::run_admin_tool(std::vector<std::string> argv) const {
    const ToolRun run = run_tool(argv, environment());
    if (run.exit_code != 0) {
        std::string command;
        for (const auto& arg : argv) command += arg + ' ';
        throw std::runtime_error(command + "failed: " + run.output + "\n" + log());
    }
}

void CupsServer::add_raw_queue(std::string_view name, std::string_view device_uri) const {
    // A queue without a driver is a raw queue: the scheduler passes its jobs on unchanged.
    run_admin_tool({"lpadmin", "-h", address_, "-p", std::string(name), "-v", std::string(device_uri), "-E",
                    "-o", "printer-error-policy=abort-job"});
}

void CupsServer::add_raw_queue(std::string_view name, const LoopbackListener& printer) const {
    const std::string host =
        printer.address().find(':') == std::string::npos ? printer.address() : "[" + printer.address() + "]";
    add_raw_queue(name, "socket://" + host + ":" + std::to_string(printer.port()));
}

void CupsServer::reject_jobs(std::string_view name) const {
    run_admin_tool({"cupsreject", "-h", address_, std::string(name)});
}

namespace {

// The host is the socket path. The connection is blocking, has a 30000 ms timeout and is never
// encrypted. A null result throws instead of being returned.
Http connect_to(const std::string& address) {
    Http http(httpConnect2(address.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000,
                           nullptr));
    if (!http) throw std::runtime_error("cannot reach the print server at " + address);
    return http;
}

}  // namespace

std::vector<std::string> CupsServer::queues() const {
    const Http http = connect_to(address_);
    cups_dest_t* dests = nullptr;
    // A count of zero yields an empty list, and the array is freed before sorting because the
    // names were already copied.
    const int count = cupsGetDests2(http.get(), &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    std::ranges::sort(names);
    return names;
}

std::vector<CupsServer::Job> CupsServer::jobs() const {
    const Http http = connect_to(address_);
    cups_job_t* found = nullptr;
    // A null destination asks for every queue, 0 means every user's jobs, and CUPS_WHICHJOBS_ALL
    // includes completed, cancelled and aborted jobs.
    const int count = cupsGetJobs2(http.get(), &found, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<Job> result;
    for (int i = 0; i < count; ++i) {
        // The client library reports a job's queue percent-encoded, as the server wrote it.
        result.push_back({found[i].id, support::percent_decode(found[i].dest ? found[i].dest : ""),
                          found[i].title ? found[i].title : "", found[i].state});
    }
    cupsFreeJobs(count, found);
    std::ranges::sort(result, {}, &Job::id);
    return result;
}

// Polls every 20 ms. Only pending and processing count as unsettled, so held or stopped jobs end
// the wait. After the deadline the last list is returned as it stands, and even a zero timeout
// polls once.
std::vector<CupsServer::Job> CupsServer::settled_jobs(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto current = jobs();
        const bool settled = std::ranges::none_of(current, [](const Job& job) {
            return job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_PROCESSING;
        });
        if (settled || std::chrono::steady_clock::now() > deadline) return current;
        std::this_thread::sleep_for(20ms);
    }
}

std::string CupsServer::log() const {
    // The daemon's captured stdout and stderr come first, then its error_log.
    return read_file(dir_.path() / "log/cupsd.out") + read_file(dir_.path() / "log/error_log");
}

}  // namespace pos::sandbox
