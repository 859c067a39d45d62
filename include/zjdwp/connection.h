// The host's way in: the manager, its connectors, and Accept or Attach, which yield a connected
// JVirtualMachine.
//
// Threads. Any number of host threads may use one virtual machine at once: each command waits for its own
// reply. Dispose may be called while other host threads wait in the library (in a command, in
// JEventQueue::WaitForVMEvent or Remove, in a mirror's fetch): each of them returns VM_DEAD (112), and
// nothing it touches is freed under it. Once it has returned, and once Dispose has returned, nothing of the
// virtual machine may be used any more: not the virtual machine, nor its queue, requests, types, methods
// and fields, nor the values, frames, threads and event sets it handed out. Calls that do not wait must not
// overlap Dispose.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/list.h"

class JVirtualMachine;
class JVirtualMachineManager;
namespace zjdwp {
struct ConnectorSocket;
}

#if defined(_WIN32)
using JSocketHandle = uintptr_t;  // a SOCKET
#else
using JSocketHandle = int;
#endif

// Entry point: hands out the one manager of the process.
class ZJDWP_API JBootstrap {
  public:
    // Creates the manager on the first call; *manager is null on failure.
    static int32_t VirtualMachineManager(JVirtualMachineManager** manager);
    void Dispose() { delete this; }

    static JVirtualMachineManager* s_pVMManager;
};

// Base of the connectors. The library keeps the public members in step under a lock of its own; a host reads
// them while no other thread of its own starts or stops the connector.
class ZJDWP_API JConnector {
  public:
    explicit JConnector(int32_t kind);
    virtual ~JConnector();
    // A copy would share the socket, which each copy would then close.
    JConnector(const JConnector&) = delete;
    JConnector& operator=(const JConnector&) = delete;

    // The handshake text that Accept sends and expects back.
    static const char JDWPHandshake[];

    wchar_t m_address[256] = {};  // numeric text of the bound address
    uint16_t m_port = 0;          // the port actually bound
    int32_t m_family = 0;         // address family of the bound address
    int32_t m_kind;               // given at construction, never interpreted
    JSocketHandle m_socket = -1;

  protected:
    // The connector's socket, created on first use for the connector's family; -1 when that fails.
    JSocketHandle GetSocket();
    // Closes the socket, once every Accept waiting on it has been ended.
    virtual int32_t CloseSocket();

    // The socket itself and the host threads that wait on it.
    std::unique_ptr<zjdwp::ConnectorSocket> m_shared;
};

// Listens on a numeric address and accepts debuggees, one virtual machine per connection.
class ZJDWP_API JListeningConnector : public JConnector {
  public:
    // Binds and listens on a numeric IPv4 or IPv6 address (host names are refused). *outPort is the port
    // bound: the one the system chose when asked for port 0. SUCCESS at once when already listening.
    int32_t StartListening(const wchar_t* address, uint16_t port, uint16_t* outPort);
    // Ends every Accept waiting on the connector, for a debuggee or in its handshake (they answer
    // TRANSPORT_ERROR), and returns once the port is closed: a debuggee connecting afterwards is refused. May
    // be called from any thread; connections already accepted go on.
    int32_t StopListening();
    // Waits for one debuggee and exchanges the handshake. acceptTimeout must be 0 or negative (no limit);
    // a positive value is refused with TRANSPORT_ERROR. handshakeTimeout is not used: StopListening from
    // another thread ends a wait, a debuggee that connects and never answers the handshake included. The
    // connector goes on listening, so Accept can be called again for a further debuggee.
    int32_t Accept(int64_t acceptTimeout, int64_t handshakeTimeout, JVirtualMachine** vm);

    bool m_listening = false;

  private:
    friend class JVirtualMachineManager;
    explicit JListeningConnector(int32_t kind) : JConnector(kind) {}
    int32_t StartListening(const char* address, uint16_t port, uint16_t* outPort);
};

// Connects to a debuggee that listens (a JVM started with server=y, a simulated Zemlo server started with
// --listen), one virtual machine per connection.
class ZJDWP_API JAttachingConnector : public JConnector {
  public:
    // Connects to a numeric IPv4 or IPv6 address and port (host names are refused), exchanges the handshake
    // and starts the virtual machine as Accept does; call InitVM next. A refused connection is tried again
    // until connectTimeout milliseconds have passed (0 or below: one try, as long as the system tries); the
    // debuggee must answer the handshake within handshakeTimeout milliseconds (0 or below: no limit).
    // TRANSPORT_ERROR when no connection is made; m_address, m_port and m_family then name the address
    // tried.
    int32_t Attach(const wchar_t* address, uint16_t port, int64_t connectTimeout, int64_t handshakeTimeout,
                   JVirtualMachine** vm);

  private:
    friend class JVirtualMachineManager;
    explicit JAttachingConnector(int32_t kind) : JConnector(kind) {}
};

// One per process, made by JBootstrap; lives until the process ends.
class ZJDWP_API JVirtualMachineManager {
  public:
    static const wchar_t Version[];

    JVirtualMachineManager(const JVirtualMachineManager&) = delete;
    JVirtualMachineManager& operator=(const JVirtualMachineManager&) = delete;

    wchar_t* m_version = nullptr;
    JList<JConnector>* m_allConnectors = nullptr;                 // owns the connectors
    JList<JListeningConnector>* m_listeningConnectors = nullptr;  // the listening ones among them
    JList<JAttachingConnector>* m_attachingConnectors = nullptr;  // the attaching ones among them

  private:
    friend class JBootstrap;
    JVirtualMachineManager();
    ~JVirtualMachineManager();
    int32_t Initialize();
};
