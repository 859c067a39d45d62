// What Accept and Attach share once a socket to a debuggee is open: the handshake and the start of the
// virtual machine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/socket.h"

class JVirtualMachine;

namespace zjdwp {

// The numeric address and port a host names in wide text: host names are refused.
bool ResolveHostAddress(const wchar_t* address, uint16_t port, platform::SocketAddress* resolved);

// The library speaks first; the debuggee must answer with the same 14 bytes, in as many pieces as it likes,
// within the limit (none when it is zero or below). False when it does not.
bool ExchangeHandshake(platform::SocketHandle socket, std::chrono::milliseconds limit);

// Exchanges the handshake and makes the connection's virtual machine with its transport threads running.
// The socket passes to the call in every case: it is closed on failure. TRANSPORT_ERROR for a debuggee that
// does not answer the handshake.
int32_t StartVirtualMachine(platform::SocketHandle socket, std::chrono::milliseconds handshakeLimit,
                            JVirtualMachine** vm);
// The same for a connection whose handshake is done.
int32_t StartHandshakenVirtualMachine(platform::SocketHandle socket, JVirtualMachine** vm);

}  // namespace zjdwp
