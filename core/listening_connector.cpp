#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/connector_socket.h"
#include "core/debuggee_connection.h"
#include "core/guarded.h"
#include "core/ref_counted.h"
#include "core/utf8.h"
#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/virtual_machine.h"

using namespace zjdwp;

namespace {

// One Accept's hold on what StopListening must be able to end: the listening socket while it waits for a
// debuggee, then the connection it accepted while that is in its handshake. StopListening shuts both down and
// closes the listening socket once every hold has let go.
class AcceptTurn {
  public:
    // With the connector's lock held.
    AcceptTurn(ConnectorSocket& shared, platform::SocketHandle listener)
        : m_shared(shared), m_listener(listener), m_closes(shared.closes) {
        ++m_shared.accepting;
    }
    ~AcceptTurn() {
        {
            std::lock_guard<std::mutex> hold(m_shared.mutex);
            LetGoLocked();
        }
        platform::Close(m_connection);
    }
    AcceptTurn(const AcceptTurn&) = delete;
    AcceptTurn& operator=(const AcceptTurn&) = delete;

    // Waits for a debuggee; false when none came or the connector was closed meanwhile. The connection is
    // then in its handshake.
    bool AcceptConnection() {
        const platform::SocketHandle accepted = platform::Accept(m_listener);
        std::lock_guard<std::mutex> hold(m_shared.mutex);
        LetGoLocked();
        m_connection = accepted;
        if (accepted == platform::kInvalidSocket || Stopped()) return false;
        m_shared.handshaking.insert(accepted);
        return true;
    }
    platform::SocketHandle Connection() const { return m_connection; }
    // Takes the handshaken connection out of the connector's sight; invalid when the connector was closed
    // meanwhile, which shut the connection down.
    platform::SocketHandle Take() {
        std::lock_guard<std::mutex> hold(m_shared.mutex);
        LetGoLocked();
        if (Stopped()) return platform::kInvalidSocket;
        return std::exchange(m_connection, platform::kInvalidSocket);
    }

  private:
    bool Stopped() const { return m_shared.closes != m_closes; }
    void LetGoLocked() {
        if (m_listener != platform::kInvalidSocket) --m_shared.accepting;
        m_listener = platform::kInvalidSocket;
        m_shared.handshaking.erase(m_connection);
        m_shared.changed.notify_all();
    }

    ConnectorSocket& m_shared;
    platform::SocketHandle m_listener;                               // until the accept returns
    platform::SocketHandle m_connection = platform::kInvalidSocket;  // from the accept on
    const uint64_t m_closes;
};

}  // namespace

int32_t JListeningConnector::StartListening(const wchar_t* address, uint16_t port, uint16_t* outPort) {
    {
        std::lock_guard<std::mutex> hold(m_shared->mutex);
        if (m_listening) return JResult::SUCCESS;
    }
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
        std::unique_lock<std::mutex> hold(m_shared->mutex);
        m_shared->changed.wait(hold, [this] { return !m_shared->closing; });
        if (m_listening) return JResult::SUCCESS;
        platform::SocketAddress resolved;
        if (!platform::ResolveNumeric(address, port, &resolved)) return JResult::TRANSPORT_ERROR;
        m_family = resolved.family;
        const platform::SocketHandle socket = m_shared->Open(m_family);
        if (socket == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
        std::string host;
        uint16_t bound = 0;
        if (!platform::Bind(socket, resolved) || !platform::Listen(socket, 1) ||
            !platform::BoundName(socket, &host, &bound)) {
            m_shared->Close(hold);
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
    std::unique_lock<std::mutex> hold(m_shared->mutex);
    m_listening = false;
    m_shared->Close(hold);
    return JResult::SUCCESS;
}

int32_t JListeningConnector::Accept(int64_t acceptTimeout, int64_t /*handshakeTimeout*/,
                                    JVirtualMachine** vm) {
    *vm = nullptr;
    std::unique_lock<std::mutex> hold(m_shared->mutex);
    if (!m_listening || m_shared->closing) return JResult::TRANSPORT_ERROR;
    const platform::SocketHandle listener = m_shared->Open(m_family);
    if (listener == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
    if (acceptTimeout > 0) return JResult::TRANSPORT_ERROR;
    AcceptTurn turn(*m_shared, listener);
    hold.unlock();
    // The handshake has no limit of its own: StopListening ends it.
    if (!turn.AcceptConnection() || !ExchangeHandshake(turn.Connection(), std::chrono::milliseconds(0)))
        return JResult::TRANSPORT_ERROR;
    const platform::SocketHandle accepted = turn.Take();
    if (accepted == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
    return StartHandshakenVirtualMachine(accepted, vm);
}
