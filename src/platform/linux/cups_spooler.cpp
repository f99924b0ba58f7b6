// The print spooler over CUPS: every document is one raw job on the named queue, created with
// Create-Job and filled by one streamed Send-Document request. The document's data is committed
// only when the request is finished, so a document that never arrived whole is withdrawn
// instead: the stream is abandoned and the job cancelled, and nothing of it reaches the printer.

#include <cups/cups.h>
#include <sys/socket.h>

#include <array>
#include <memory>
#include <string>

#include "platform/linux/cups_queue_name.h"
#include "platform/spooler.h"
#include "support/ascii_case.h"

namespace pos::platform {
namespace {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The shell has no terminal: a server that asks for a password is refused rather than blocking the
// window on a prompt that nobody sees.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The server that the client library is pointed at (CUPS_SERVER, cupsSetServer, client.conf).
Http connect_to_server() {
    cupsSetPasswordCB2(no_password, nullptr);
    constexpr int kConnectTimeoutMs = 30'000;  // what the library takes for its own connections
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectTimeoutMs, nullptr));
}

Ipp new_request(ipp_op_t operation, const std::string& printer_uri) {
    Ipp request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Sends a request that carries no document and returns the answer (null when none came).
Ipp send(http_t* http, Ipp request, const std::string& resource) {
    // cupsDoRequest takes the request and frees it.
    return Ipp(cupsDoRequest(http, request.release(), resource.c_str()));
}

bool succeeded(const Ipp& response) {
    return response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The spooler's error for a lookup of a queue that the server answered with `status`.
Win32Error open_error(ipp_status_t status) {
    switch (status) {
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
            return win32_error::kAccessDenied;
        default:
            // Any other refusal of the request means the server cannot name that queue; a server
            // error means the print service itself is not working.
            return status < IPP_STATUS_ERROR_INTERNAL ? win32_error::kInvalidPrinterName
                                                      : win32_error::kRpcServerUnavailable;
    }
}

class CupsPrinter final : public Printer {
public:
    CupsPrinter(Http http, std::string resource)
        : http_(std::move(http)), resource_(std::move(resource)), uri_("ipp://localhost" + resource_) {}

    std::uint32_t start_doc(std::string_view doc_name, std::string_view datatype) override {
        if (job_id_ != 0 || !support::equals_ignoring_ascii_case(datatype, "RAW")) return 0;
        if (!http_) http_ = connect_to_server();
        if (!http_) return 0;
        doc_name_ = doc_name.substr(0, doc_name.find('\0'));
        Ipp request = new_request(IPP_OP_CREATE_JOB, uri_);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, doc_name_.c_str());
        const Ipp response = send(http_.get(), std::move(request), resource_);
        if (!succeeded(response)) return 0;
        ipp_attribute_t* job_id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
        const int id = job_id ? ippGetInteger(job_id, 0) : 0;
        if (id <= 0) return 0;
        job_id_ = id;
        return static_cast<std::uint32_t>(id);
    }

    bool start_page() override {
        if (job_id_ == 0 || page_open_ || failed_) return false;
        if (!document_open_ && !open_document()) {
            failed_ = true;
            return false;
        }
        page_open_ = true;
        page_started_ = true;
        return true;
    }

    WriteResult write(std::span<const std::uint8_t> bytes) override {
        if (!document_open_ || failed_ || bytes.size() > UINT32_MAX) return {};
        if (bytes.empty()) return {true, 0};
        if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
            HTTP_STATUS_CONTINUE) {
            // Some of the bytes may have left; the document can no longer be whole.
            failed_ = true;
            return {};
        }
        return {true, static_cast<std::uint32_t>(bytes.size())};
    }

    bool end_page() override {
        if (!page_open_) return false;
        page_open_ = false;
        return true;
    }

    bool end_doc() override {
        if (job_id_ == 0) return false;
        bool printed = false;
        bool withdraw = true;
        if (document_open_ && page_started_ && !failed_) {
            // Finishing the request commits the document; until then the job has none.
            document_open_ = false;
            const Ipp response(cupsGetResponse(http_.get(), resource_.c_str()));
            printed = succeeded(response);
            // Without an answer nobody can tell whether the document arrived. A cancel could then
            // cut off a receipt that is already printing, while a job whose document never arrived
            // never prints: so such a job is left alone.
            withdraw = response != nullptr && !printed;
        }
        if (withdraw) {
            withdraw_job();
        } else if (!printed) {
            http_.reset();
        }
        reset_document();
        return printed;
    }

private:
    bool close() override {
        if (job_id_ != 0) withdraw_job();
        reset_document();
        http_.reset();
        return true;
    }

    bool open_document() {
        Ipp request = new_request(IPP_OP_SEND_DOCUMENT, uri_);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id_);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                     doc_name_.c_str());
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_RAW);
        ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);
        // The request is written out before this returns; the document's data follows in chunks.
        document_open_ = cupsSendRequest(http_.get(), request.get(), resource_.c_str(),
                                         CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE;
        return document_open_;
    }

    // The job is cancelled on a connection of its own. The unfinished request is abandoned first by
    // dropping its connection: the server then discards what arrived of the document. Should the
    // server be gone, the job has no document and prints nothing; the server drops it in time.
    void withdraw_job() {
        http_.reset();
        Http http = connect_to_server();
        if (!http) return;
        Ipp request = new_request(IPP_OP_CANCEL_JOB, uri_);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id_);
        send(http.get(), std::move(request), resource_);
    }

    void reset_document() {
        job_id_ = 0;
        document_open_ = page_open_ = page_started_ = failed_ = false;
    }

    Http http_;
    std::string resource_;
    std::string uri_;
    std::string doc_name_;
    int job_id_ = 0;
    bool document_open_ = false;  // the Send-Document request is streaming
    bool page_open_ = false;
    bool page_started_ = false;
    bool failed_ = false;  // the document can no longer arrive whole
};

class CupsSpooler final : public Spooler {
protected:
    std::expected<PrinterHandle, Win32Error> open_named(std::string_view name) override {
        if (!cups::is_queue_name(name)) return std::unexpected(win32_error::kInvalidPrinterName);
        Http http = connect_to_server();
        if (!http) return std::unexpected(win32_error::kRpcServerUnavailable);

        std::string resource = cups::queue_resource(name);
        Ipp request = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, "ipp://localhost" + resource);
        static constexpr std::array<const char*, 1> kWanted{"printer-name"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(kWanted.size()), nullptr, kWanted.data());
        const Ipp response = send(http.get(), std::move(request), resource);
        if (!response) return std::unexpected(win32_error::kRpcServerUnavailable);
        if (!succeeded(response)) return std::unexpected(open_error(ippGetStatusCode(response.get())));

        // The server must have found this very queue (it compares names without regard to ASCII
        // case, as the Windows spooler does), never another one.
        ipp_attribute_t* found = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
        const char* found_name = found ? ippGetString(found, 0, nullptr) : nullptr;
        if (found_name == nullptr || !support::equals_ignoring_ascii_case(found_name, name)) {
            return std::unexpected(win32_error::kInvalidPrinterName);
        }
        return PrinterHandle(std::make_unique<CupsPrinter>(std::move(http), std::move(resource)));
    }
};

}  // namespace

std::unique_ptr<Spooler> make_system_spooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace pos::platform
