#pragma once

#include <string>
#include <string_view>

namespace pos::platform::cups {

// Whether CUPS could hold this as the name of a print queue: 1 to 127 bytes of well-formed UTF-8
// without control characters, blanks or any of / \ ? ' " #, and neither "." nor "..". Printer
// names come from web pages, so a name outside this set is never looked up at all, whether the
// print server runs or not.
//
// "." and ".." would make the queue's resource a dot segment ("/printers/.."): the server refuses
// such a path outright, and any layer that normalises the path takes it for another resource.
bool is_queue_name(std::string_view name);

// The queue's resource on the print server, "/printers/" and the name with every byte outside the
// URI's unreserved characters percent-encoded. The server decodes it back to exactly this name, so
// nothing inside a name ('%', '@', non-ASCII ...) can act as URI syntax or name another queue.
std::string queue_resource(std::string_view name);

}  // namespace pos::platform::cups
