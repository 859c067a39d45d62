// The debugger's connection, made as the server's agent makes it: connecting to a listening debugger or
// waiting for one to attach, then the JDWP handshake from the debuggee's side.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/socket.h"

namespace zsim {

// The connection, handshaken, or kInvalidSocket with *error set to one sentence.
struct Connected {
    zjdwp::platform::SocketHandle socket = zjdwp::platform::kInvalidSocket;
    std::string error;
};

// Connects to ADDRESS:PORT, trying again while the debugger is not listening yet, for a bounded while.
Connected ConnectToDebugger(const std::string& address, uint16_t port);
// Listens on [ADDRESS:]PORT (127.0.0.1 when no address is given) and waits for one debugger. With port 0
// the port the system chose is printed to `out` ("zsim: listening on 127.0.0.1:40123") before the wait.
Connected WaitForDebugger(const std::string& address, uint16_t port, std::ostream& out);

}  // namespace zsim
