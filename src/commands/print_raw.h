#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/command_error.h"
#include "commands/payload.h"
#include "platform/spooler.h"

namespace pos::commands {

// The longest printer name, in UTF-8 bytes, as the page sent it (before trimming).
inline constexpr std::size_t MAX_PRINTER_NAME_LEN = 256;
// The document name of every job: what the print queue shows.
inline constexpr std::string_view RECEIPT_DOC_NAME = "Quorel POS Receipt";
// The spooler hands data of this type to the printer unchanged.
inline constexpr std::string_view PRINT_DATATYPE = "RAW";

// Sends the payload unchanged to the named printer as one raw spooler job.
CommandResult<void> print_raw(std::string printer_name, Payload payload);

// The same on the given spooler.
CommandResult<void> print_raw(std::string printer_name, Payload payload, platform::Spooler& spooler);

// Runs one raw job of the whole payload on the named printer, for arguments already checked: a
// trimmed name that is not empty and a payload of 1 to MAX_PRINT_PAYLOAD bytes.
CommandResult<void> print_via_spooler(platform::Spooler& spooler, std::string_view printer_name,
                                      const Payload& payload);

}  // namespace pos::commands
