// What the tests of the session tools share: sessions made record by record, and a host of raw packets that
// says exactly what it sends and when.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_debuggee.h"
#include "tools/record/net.h"
#include "tools/record/session_reader.h"
#include "tools/record/session_writer.h"

namespace zrecord::test {

// A session file written through the recorder's own writer, and read back.
class SessionMaker {
  public:
    explicit SessionMaker(const std::string& name);
    SessionMaker& Host(const std::vector<uint8_t>& packet);
    SessionMaker& Debuggee(const std::vector<uint8_t>& packet);
    SessionMaker& Sizes(const uint8_t sizes[5]);
    SessionMaker& RawBytes(Side side, const std::vector<uint8_t>& bytes);
    // Ends the file and reads it; a failure of the reading fails the test.
    Session End(Ender who);
    const std::string& Path() const { return m_path; }
    std::vector<uint8_t> Bytes() const;

  private:
    std::string m_path;
    std::unique_ptr<SessionWriter> m_writer;
};

// A host at the level of bytes: it connects, shakes hands and sends and reads single packets, each read
// bounded so that a test fails rather than hangs.
class RawHost {
  public:
    // Connects to the replayer listening on the port and shakes hands.
    explicit RawHost(uint16_t port);
    bool Connected() const { return m_socket.Valid(); }
    bool Send(const std::vector<uint8_t>& packet) const;
    // The next whole packet; empty when the connection ended or none came within the bound.
    std::vector<uint8_t> Read(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once the other side ended the connection (within the bound).
    bool Ended(std::chrono::milliseconds bound = std::chrono::seconds(10));
    void Close() { m_socket.Shutdown(); }

  private:
    Socket m_socket;
    std::vector<uint8_t> m_pending;
};

// A listener of the replayer's own, on a port of loopback the system chose.
struct TestListener {
    TestListener();
    Socket socket;
    zjdwp::host::Endpoint bound;
};

inline int32_t IdOf(const std::vector<uint8_t>& packet) {
    return static_cast<int32_t>(LoadBig(packet.data() + 4, 4));
}

}  // namespace zrecord::test
