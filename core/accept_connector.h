// The accepted connection to one debuggee: writes packets and frames the byte stream into packets.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/packet.h"
#include "core/ref_counted.h"
#include "platform/socket.h"

// Shared by reference count between the virtual machine, its receiver and its sender.
class JVMAcceptConnector : public zjdwp::RefCounted {
  public:
    static constexpr size_t kReadSize = 1024;

    explicit JVMAcceptConnector(zjdwp::platform::SocketHandle socket);

    // Ends the connection in both directions: a receiver blocked on the socket returns at once. The handle
    // itself is released with the last reference, so no other thread can meet a reused handle.
    int32_t Close();
    bool IsClosed() const { return m_closed.load(std::memory_order_acquire); }

    // Writes one packet whole, however the system splits it.
    int32_t Send(const JDWPMessage& packet);
    // Reads exactly one packet, however the stream is cut. VM_DEAD when `connected` drops around a read;
    // TRANSPORT_ERROR when the peer closes, the socket fails or the header is broken (a length below 11).
    // The packet's memory grows with the bytes that arrive, not with what its length field claims.
    int32_t Receive(const std::atomic<bool>& connected, JDWPMessage* packet);
    // Whether bytes of a next packet were received already, and whether they make a whole packet (or a
    // broken header).
    bool HasBytesInHand() const { return m_carryCount > 0; }
    bool HasPacketInHand() const;
    // Waits until the socket has bytes, the peer closed it or it was closed: 1 then, 0 when the limit passed
    // first, -1 on a socket error.
    int WaitReadable(std::chrono::milliseconds limit) {
        return zjdwp::platform::WaitReadable(m_socket, limit);
    }

  private:
    ~JVMAcceptConnector() override;

    // Reads once into `into`; the byte count, or a failure code as a negative value's stand-in.
    int32_t ReadSome(const std::atomic<bool>& connected, uint8_t* into, size_t capacity, size_t* got);
    int32_t ReceiveData(const std::atomic<bool>& connected, JDWPMessage* packet, size_t missing);

    zjdwp::platform::SocketHandle m_socket;
    std::atomic<bool> m_closed{false};
    uint8_t m_carry[kReadSize];  // bytes received that belong to the next packet
    size_t m_carryCount = 0;
};
