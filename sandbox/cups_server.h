#pragma once

#include <cups/cups.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/loopback_listener.h"
#include "sandbox/temp_dir.h"

namespace pos::sandbox {

// A private CUPS print server for one run (a test, the demo, a benchmark): cupsd run in the foreground with
// its own configuration, spool, cache, state and logs in a temporary folder, reachable only through a domain
// socket in that folder (so runs side by side never meet). Its queues are raw queues whose device is a TCP
// listener on the loopback address.
//
// While it lives, the client library is pointed at it: CUPS_SERVER names it in this process's
// environment (so child processes such as lpstat reach it too) and cupsSetServer names it for the
// thread that built it. Both are restored when it goes; it stops the server it started and nothing
// else.
class CupsServer {
public:
    struct Job {
        int id = 0;
        std::string queue;
        std::string title;  // the job's name, as the print queue shows it
        ipp_jstate_t state = IPP_JSTATE_PENDING;
    };

    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // The server's address as CUPS_SERVER and `lpstat -h` take it: the path of its socket.
    const std::string& address() const { return address_; }
    // This process's environment with CUPS_SERVER naming this server, for child processes.
    std::vector<std::string> environment() const;

    // Adds an enabled raw queue that accepts jobs and sends them to the device.
    void add_raw_queue(std::string_view name, std::string_view device_uri) const;
    void add_raw_queue(std::string_view name, const LoopbackListener& printer) const;
    // Makes the queue refuse new jobs.
    void reject_jobs(std::string_view name) const;

    // The names of the queues, sorted.
    std::vector<std::string> queues() const;
    // Every job the server knows, finished ones included, in the order of their ids.
    std::vector<Job> jobs() const;
    // Waits until no job waits to print or prints (or the timeout passes) and returns the jobs.
    std::vector<Job> settled_jobs(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // Stops the server now; the client stays pointed at its address, where nothing answers.
    void stop();

    // The server's own log, for failure messages.
    std::string log() const;

private:
    void write_configuration() const;
    void start();
    void wait_until_listening();
    void run_admin_tool(std::vector<std::string> argv) const;

    TempDir dir_{"pos-cups"};
    std::string address_;
    pid_t pid_ = -1;
    std::optional<std::string> previous_server_;
};

}  // namespace pos::sandbox
