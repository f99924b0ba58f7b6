#include "commands/print_raw.h"

#include <fmt/format.h>

#include "commands/system_error_text.h"
#include "support/text.h"

namespace pos::commands {
namespace {

std::unexpected<CommandError> fail(std::string message) {
    return std::unexpected(CommandError{std::move(message)});
}

}  // namespace

CommandResult<void> print_raw(std::string printer_name, Payload payload) {
    const auto spooler = platform::make_system_spooler();
    return print_raw(std::move(printer_name), std::move(payload), *spooler);
}

CommandResult<void> print_raw(std::string printer_name, Payload payload, platform::Spooler& spooler) {
    const std::string_view name = support::trim_white_space(printer_name);
    if (name.empty()) return fail("No printer name was given.");
    // The limit applies to the name as the page sent it, blanks around it included.
    if (printer_name.size() > MAX_PRINTER_NAME_LEN) return fail("Printer name is too long.");
    if (auto error = check_payload(payload)) return std::unexpected(std::move(*error));
    return print_via_spooler(spooler, name, payload);
}

CommandResult<void> print_via_spooler(platform::Spooler& spooler, std::string_view printer_name,
                                      const Payload& payload) {
    auto opened = spooler.open_printer(printer_name);
    if (!opened) {
        return fail(fmt::format("Cannot open printer \"{}\": {}", printer_name,
                                windows_error_text(hresult_from_win32(opened.error()))));
    }
    // The handle closes the printer on every path below, after whatever else the path ends.
    platform::PrinterHandle printer = std::move(*opened);

    if (printer->start_doc(RECEIPT_DOC_NAME, PRINT_DATATYPE) == 0) {
        return fail(fmt::format("The print spooler rejected the job for \"{}\".", printer_name));
    }
    if (!printer->start_page()) {
        printer->end_doc();
        return fail("StartPagePrinter failed.");
    }
    // One write of the whole payload: a second attempt could print part of the receipt twice.
    const platform::WriteResult written = printer->write(payload.bytes());
    // Their results change nothing: the write alone decides whether the receipt got through.
    printer->end_page();
    printer->end_doc();
    printer.close();

    if (!written.ok) return fail(fmt::format("WritePrinter failed for \"{}\".", printer_name));
    if (written.written != payload.size()) {
        return fail(fmt::format("Only {} of {} bytes reached the printer.", written.written, payload.size()));
    }
    return {};
}

}  // namespace pos::commands
