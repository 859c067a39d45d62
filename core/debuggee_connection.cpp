#include "core/debuggee_connection.h"

#include <cstring>
#include <cwchar>

#include "core/accept_connector.h"
#include "core/guarded.h"
#include "core/packet_trace.h"
#include "core/ref_counted.h"
#include "core/transport.h"
#include "core/utf8.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

namespace {
constexpr size_t kHandshakeLength = 14;  // "JDWP-Handshake", no terminator
}  // namespace

bool ResolveHostAddress(const wchar_t* address, uint16_t port, platform::SocketAddress* resolved) {
    if (!address) return false;
    bool ok = false;
    // The result code is dropped on purpose: an exception leaves ok false, so running out of
    // memory reads as an address that did not resolve.
    Guarded([&] {
        ok = platform::ResolveNumeric(EncodeUtf8(address, std::wcslen(address)), port, resolved);
        return JResult::SUCCESS;
    });
    return ok;
}

bool ExchangeHandshake(platform::SocketHandle socket, std::chrono::milliseconds limit) {
    if (!platform::SendAll(socket, JConnector::JDWPHandshake, kHandshakeLength)) return false;
    // One deadline for the whole answer, so a debuggee sending single bytes cannot stretch it:
    // with a limit of 1000 ms and 400 spent, the next wait gets at most 600.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char answer[kHandshakeLength];
    size_t got = 0;
    while (got < kHandshakeLength) {
        if (limit.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || platform::WaitReadable(socket, left) != 1) return false;
        }
        const long count = platform::Receive(socket, answer + got, kHandshakeLength - got);
        // Zero means the debuggee closed its end, a negative count an error; either ends the
        // handshake, even with part of the answer read.
        if (count <= 0) return false;
        got += static_cast<size_t>(count);
    }
    return std::memcmp(answer, JConnector::JDWPHandshake, kHandshakeLength) == 0;
}

int32_t StartVirtualMachine(platform::SocketHandle socket, std::chrono::milliseconds handshakeLimit,
                            JVirtualMachine** vm) {
    *vm = nullptr;
    if (!ExchangeHandshake(socket, handshakeLimit)) {
        platform::Close(socket);
        return JResult::TRANSPORT_ERROR;
    }
    return StartHandshakenVirtualMachine(socket, vm);
}

int32_t StartHandshakenVirtualMachine(platform::SocketHandle socket, JVirtualMachine** vm) {
    *vm = nullptr;
    platform::SetNoDelay(socket);
    Ref<JVMAcceptConnector> connection;
    const int32_t made = Guarded([&] {
        connection = Ref<JVMAcceptConnector>(new JVMAcceptConnector(socket, TraceForNewConnection()));
        return JResult::SUCCESS;
    });
    if (made != JResult::SUCCESS) {
        platform::Close(socket);
        return made;
    }
    return Guarded([&] {
        auto* started = new JVirtualMachine(connection.get());
        if (int32_t result = Transport::StartUp(started)) {
            started->Dispose();
            return result;
        }
        *vm = started;
        return JResult::SUCCESS;
    });
}

}  // namespace zjdwp
