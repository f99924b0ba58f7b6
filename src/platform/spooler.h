#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace pos::platform {

// A Win32 error code as the spooler reports it (what GetLastError gives after a failed call).
using Win32Error = std::uint32_t;

// The Win32 errors that a spooler layer reports on this platform.
namespace win32_error {
inline constexpr Win32Error kAccessDenied = 5;
inline constexpr Win32Error kRpcServerUnavailable = 1722;  // the print service cannot be reached
inline constexpr Win32Error kInvalidPrinterName = 1801;
}  // namespace win32_error

// What one call that hands bytes to the spooler reports.
struct WriteResult {
    bool ok = false;
    std::uint32_t written = 0;  // bytes the spooler took

    bool operator==(const WriteResult&) const = default;
};

// One open printer, shaped after the print spooler's handle calls. An implementation answers each
// call as the spooler would and never throws.
class Printer {
public:
    virtual ~Printer() = default;

    // Starts a document with its name (what the print queue shows) and its data type; the job's
    // identifier, or 0 when the spooler refused it.
    virtual std::uint32_t start_doc(std::string_view doc_name, std::string_view datatype) = 0;
    virtual bool start_page() = 0;
    // The bytes go to the printer unchanged. At most 4 GiB - 1 bytes in one call, as the
    // spooler's count is 32 bits wide.
    virtual WriteResult write(std::span<const std::uint8_t> bytes) = 0;
    virtual bool end_page() = 0;
    // Ends the document; true when it goes to the printer. A document whose data never arrived
    // whole (no page was started, or a write failed) must not print in part: the implementation
    // withdraws such a job instead.
    virtual bool end_doc() = 0;

private:
    friend class PrinterHandle;
    // Releases the printer; a document still open is withdrawn. Only the handle calls it, once.
    virtual bool close() = 0;
};

// The owner of one open printer: closes it exactly once, when it is closed explicitly or goes.
class PrinterHandle {
public:
    PrinterHandle() = default;
    explicit PrinterHandle(std::unique_ptr<Printer> printer) : printer_(std::move(printer)) {}
    PrinterHandle(PrinterHandle&& other) noexcept = default;
    PrinterHandle& operator=(PrinterHandle&& other) noexcept {
        if (this != &other) {
            close();
            printer_ = std::move(other.printer_);
        }
        return *this;
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    ~PrinterHandle() { close(); }

    explicit operator bool() const { return printer_ != nullptr; }
    Printer* operator->() const { return printer_.get(); }
    Printer& operator*() const { return *printer_; }

    // Closes the printer now; the handle is empty afterwards. False when it was already empty or
    // the close failed.
    bool close() {
        if (!printer_) return false;
        const bool closed = printer_->close();
        printer_.reset();
        return closed;
    }

private:
    std::unique_ptr<Printer> printer_;
};

// The print spooler: opens printers by name.
class Spooler {
public:
    virtual ~Spooler() = default;

    // The name is UTF-8 and is read as a NUL-terminated string would be: it ends at its first
    // NUL. An open printer, or the Win32 error the spooler gives.
    std::expected<PrinterHandle, Win32Error> open_printer(std::string_view name) {
        return open_named(name.substr(0, name.find('\0')));
    }

protected:
    // `name` holds no NUL.
    virtual std::expected<PrinterHandle, Win32Error> open_named(std::string_view name) = 0;
};

// The system's own print spooler.
std::unique_ptr<Spooler> make_system_spooler();

}  // namespace pos::platform
