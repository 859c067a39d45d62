// Stream framing: arbitrary bytes, cut into arbitrary pieces, read back as packets by the connection.
//
// Input: byte 0 holds in its low three bits how many cut sizes follow (0: the stream goes in one write);
// each of those bytes is one piece's size (0 counts as 1), cycled over the stream; the rest is the stream
// itself. Whatever the cuts, the packets read must be those that framing the whole stream at once yields,
// then one failure where the stream breaks or ends.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/accept_connector.h"
#include "core/packet.h"
#include "core/ref_counted.h"
#include "platform/socket.h"
#include "zjdwp/constants.h"

using namespace zjdwp;

namespace {

// A listener on 127.0.0.1 for the life of the process; each input gets a new connection through it.
class Loopback {
  public:
    Loopback() {
        platform::ResolveNumeric("127.0.0.1", 0, &m_address);
        m_listener = platform::OpenStreamSocket(m_address.family);
        if (!platform::Bind(m_listener, m_address) || !platform::Listen(m_listener, 4)) std::abort();
        std::string host;
        uint16_t port = 0;
        if (!platform::BoundName(m_listener, &host, &port)) std::abort();
        platform::ResolveNumeric(host, port, &m_address);
    }

    // The writing end and the accepted reading end of a new connection.
    void Connect(platform::SocketHandle* writer, platform::SocketHandle* reader) const {
        *writer = platform::OpenStreamSocket(m_address.family);
        if (!platform::Connect(*writer, m_address)) std::abort();
        platform::SetNoDelay(*writer);
        *reader = platform::Accept(m_listener);
        if (*reader == platform::kInvalidSocket) std::abort();
    }

  private:
    platform::SocketAddress m_address;
    platform::SocketHandle m_listener = platform::kInvalidSocket;
};

struct Expected {
    std::vector<JDWPMessage> packets;
};

uint32_t Big32(const uint8_t* in) {
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

// The packets of the whole stream, framed at once: up to a broken header or a packet cut off by the end.
std::vector<JDWPMessage> FrameAtOnce(const uint8_t* stream, size_t size) {
    std::vector<JDWPMessage> packets;
    size_t at = 0;
    while (size - at >= static_cast<size_t>(kHeaderSize)) {
        JDWPMessage packet;
        if (!packet.ReadHeader(stream + at)) break;
        const size_t length = Big32(stream + at);
        if (size - at < length) break;
        packet.data.assign(stream + at + kHeaderSize, stream + at + length);
        packets.push_back(std::move(packet));
        at += length;
    }
    return packets;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameHeader(const JDWPMessage& a, const JDWPMessage& b) {
    return a.length == b.length && a.id == b.id && a.flags == b.flags && a.commandSet == b.commandSet &&
           a.command == b.command && a.errorCode == b.errorCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const Loopback loopback;
    if (size == 0) return 0;
    const size_t cutCount = std::min<size_t>(input[0] & 7u, size - 1);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < cutCount; ++i) cuts.push_back(input[1 + i] == 0 ? 1 : input[1 + i]);
    const uint8_t* stream = input + 1 + cutCount;
    const size_t streamSize = size - 1 - cutCount;

    platform::SocketHandle writer = platform::kInvalidSocket, reader = platform::kInvalidSocket;
    loopback.Connect(&writer, &reader);
    // The inputs are far below a socket buffer, so the writer never waits for the reader.
    std::thread writing([&] {
        size_t at = 0;
        for (size_t next = 0; at < streamSize; ++next) {
            const size_t piece =
                cuts.empty() ? streamSize - at : std::min(cuts[next % cuts.size()], streamSize - at);
            Check(platform::SendAll(writer, stream + at, piece));
            at += piece;
        }
        platform::Shutdown(writer);
    });

    const std::vector<JDWPMessage> expected = FrameAtOnce(stream, streamSize);
    std::atomic<bool> connected{true};
    Ref<JVMAcceptConnector> connection(new JVMAcceptConnector(reader));
    for (const JDWPMessage& want : expected) {
        JDWPMessage got;
        Check(connection->Receive(connected, &got) == JResult::SUCCESS);
        Check(SameHeader(got, want) && got.data == want.data);
    }
    JDWPMessage after;
    Check(connection->Receive(connected, &after) == JResult::TRANSPORT_ERROR);
    writing.join();
    connection->Close();
    platform::Close(writer);
    return 0;
}
