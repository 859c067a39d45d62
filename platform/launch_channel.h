// The conversation between a test program that cannot start the processes it needs itself (a Windows program
// under Wine that needs a Linux JVM) and the launcher on the other side that starts them for it. Everything
// travels as fields of bytes: the decimal length, a colon, the bytes. For the tests only.
//
//   program -> launcher: token, "start", argument count, each argument; later "kill" at any time
//   launcher -> program: "started", pid (or "failed", why); once the child has ended: "ended", 1 when a
//                        signal ended it (else 0), the exit code or the signal
// The launcher kills the child when the program's connection closes.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/socket.h"

namespace zjdwp::platform {

// The environment variable through which the launcher tells the programs it runs where it listens on
// 127.0.0.1 and the token they must show: "PORT:TOKEN".
constexpr char kLauncherVariable[] = "ZJDWP_LAUNCHER";

class LaunchChannel {
  public:
    // Takes the connected socket over.
    explicit LaunchChannel(SocketHandle socket);
    ~LaunchChannel();
    LaunchChannel(const LaunchChannel&) = delete;
    LaunchChannel& operator=(const LaunchChannel&) = delete;

    // Sends one field, whole, never interleaved with another thread's; false when the connection is gone.
    bool Send(const std::string& field);
    // Reads the next field; false at the end of the connection or on a malformed or oversized field. One
    // thread reads.
    bool Receive(std::string* field);
    // Ends both directions: a Receive on another thread returns.
    void Shutdown();

  private:
    bool Fill();

    SocketHandle m_socket;
    std::mutex m_sending;
    std::string m_pending;  // bytes received and not yet read
};

}  // namespace zjdwp::platform
