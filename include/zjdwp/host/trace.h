// The library's packet trace, as a front end turns it on for a person (zdb --trace FILE, the adapter's trace
// setting): a readable line per packet of every connection reached from then on, both ways.
#pragma once

#include <string>

namespace zjdwp::host {

// Traces the connections that Launch, AwaitServer and Attach reach from now on into the file, made anew;
// false with *why (a sentence's words) when the file cannot be written.
bool TraceConnections(const std::string& path, std::string* why);
// Connections reached from now on are not traced, whatever ZJDWP_TRACE says.
void EndTrace();

}  // namespace zjdwp::host
