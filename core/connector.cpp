/*
 * Opens a connector's socket on first use and closes it without pulling it from under an Accept on
 * another thread. GetSocket and CloseSocket take the shared mutex and leave the work to
 * ConnectorSocket. Its Close shuts the sockets down, waits for their users to let go and only then
 * closes the listening one.
 */
#include <type_traits>

#include "core/connector_socket.h"
#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"

using namespace zjdwp;

static_assert(std::is_same<JSocketHandle, platform::NativeSocket>::value,
              "the host sees the system's handle");

const char JConnector::JDWPHandshake[] = "JDWP-Handshake";

JConnector::JConnector(int32_t kind) : m_kind(kind), m_shared(new ConnectorSocket(&m_socket)) {}

JConnector::~JConnector() {
    JConnector::CloseSocket();
}

JSocketHandle JConnector::GetSocket() {
    std::lock_guard<std::mutex> hold(m_shared->mutex);
    m_shared->Open(m_family);
    return m_socket;
}

int32_t JConnector::CloseSocket() {
    std::unique_lock<std::mutex> hold(m_shared->mutex);
    m_shared->Close(hold);
    return JResult::SUCCESS;
}

platform::SocketHandle ConnectorSocket::Open(int32_t family) {
    if (socket == platform::kInvalidSocket) {
        socket = platform::OpenStreamSocket(family);
        *shown = platform::NativeOf(socket);
    }
    return socket;
}

void ConnectorSocket::Close(std::unique_lock<std::mutex>& lock) {
    changed.wait(lock, [this] { return !closing; });
    if (socket == platform::kInvalidSocket) return;
    closing = true;
    // Counted before the wait: a connection accepted too late for the loop below is given up
    // because its Accept sees the count changed.
    ++closes;
    // Their wake-ups end the waits at once; a connection in its handshake is the Accept's to close.
    platform::Shutdown(socket);
    for (platform::SocketHandle connection : handshaking) platform::Shutdown(connection);
    // The wait releases the mutex, which an Accept needs in order to let go.
    changed.wait(lock, [this] { return accepting == 0 && handshaking.empty(); });
    platform::Close(socket);
    socket = platform::kInvalidSocket;
    *shown = platform::kNoNativeSocket;
    closing = false;
    changed.notify_all();
}
