#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "core/debuggee_connection.h"
#include "core/guarded.h"
#include "core/ref_counted.h"
#include "core/utf8.h"
#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/virtual_machine.h"

using namespace zjdwp;

int32_t JListeningConnector::StartListening(const wchar_t* address, uint16_t port, uint16_t* outPort) {
    if (m_listening) return JResult::SUCCESS;
    if (!address) return JResult::TRANSPORT_ERROR;
    std::string narrow;
    try {
        narrow = EncodeUtf8(address, std::wcslen(address));
    } catch (const std::bad_alloc&) {
        return JDWPError::TRANSPORT_INIT;
    }
    return StartListening(narrow.c_str(), port, outPort);
}

int32_t JListeningConnector::StartListening(const char* address, uint16_t port, uint16_t* outPort) {
    return Guarded([&] {
        platform::SocketAddress resolved;
        if (!platform::ResolveNumeric(address, port, &resolved)) return JResult::TRANSPORT_ERROR;
        m_family = resolved.family;
        const JSocketHandle socket = GetSocket();
        if (socket == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
        std::string host;
        uint16_t bound = 0;
        if (!platform::Bind(socket, resolved) || !platform::Listen(socket, 1) ||
            !platform::BoundName(socket, &host, &bound)) {
            CloseSocket();
            return JResult::TRANSPORT_ERROR;
        }
        m_listening = true;
        m_port = bound;
        if (outPort) *outPort = bound;
        const std::wstring wide =
            DecodeUtf8(reinterpret_cast<const unsigned char*>(host.data()), host.size());
        std::wcsncpy(m_address, wide.c_str(), sizeof m_address / sizeof m_address[0] - 1);
        return JResult::SUCCESS;
    });
}

int32_t JListeningConnector::StopListening() {
    if (m_listening) {
        CloseSocket();
        m_listening = false;
    }
    return JResult::SUCCESS;
}

int32_t JListeningConnector::Accept(int64_t acceptTimeout, int64_t /*handshakeTimeout*/,
                                    JVirtualMachine** vm) {
    *vm = nullptr;
    if (!m_listening) return JResult::TRANSPORT_ERROR;
    const JSocketHandle listener = GetSocket();
    if (listener == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
    if (acceptTimeout > 0) return JResult::TRANSPORT_ERROR;
    const platform::SocketHandle accepted = platform::Accept(listener);
    if (accepted == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
    // The handshake has no limit of its own.
    return StartVirtualMachine(accepted, std::chrono::milliseconds(0), vm);
}
