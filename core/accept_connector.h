// The accepted connection to one debuggee: writes packets and frames the byte stream into packets.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/packet.h"
#include "core/packet_trace.h"
#include "core/ref_counted.h"
#include "core/reply_stream.h"
#include "platform/socket.h"

// Shared by reference count between the virtual machine, its receiver and its sender.
class JVMAcceptConnector : public zjdwp::RefCounted {
  public:
    static constexpr size_t kReadSize = 1024;

    // With a trace, every packet written and every whole packet framed is described in it.
    explicit JVMAcceptConnector(zjdwp::platform::SocketHandle socket,
                                std::shared_ptr<zjdwp::PacketTrace> trace = nullptr);

    // Ends the connection in both directions: a receiver blocked on the socket returns at once. The handle
    // itself is released with the last reference, so no other thread can meet a reused handle.
    int32_t Close();
    bool IsClosed() const { return m_closed.load(std::memory_order_acquire); }

    // Writes the packet whole, however the system splits it, together with what other threads left
    // meanwhile; or, while another thread writes, leaves it to that thread, which writes it after its own.
    // The packet is the connection's from here. SUCCESS whether it went out or the connection failed first
    // (a failed write closes the connection, so every wait for a reply ends); OUT_OF_MEMORY when it could be
    // neither written nor left.
    // A thread that must not block on the socket for others' packets (it reads the connection: a peer that
    // waits for its replies to be read before it reads more would wait for ever) writes only its own and
    // passes the writing of what was left meanwhile on through `writeElsewhere`.
    int32_t Send(std::unique_ptr<JDWPMessage> packet, bool writesOthers = true);
    // The same for a packet the caller keeps: a copy goes.
    int32_t Send(const JDWPMessage& packet);
    // Who takes the writing over from a thread that writes only its own packet: `call` has a thread call
    // WriteLeft, and answers false when none can (the thread then writes them after all).
    void SetWriterElsewhere(std::function<bool()> call) { m_writerElsewhere = std::move(call); }
    // Writes what was left to the writing passed on, until nothing is.
    void WriteLeft();
    // Reads exactly one packet, however the stream is cut. VM_DEAD when `connected` drops around a read;
    // TRANSPORT_ERROR when the peer closes, the socket fails or the header is broken (a length below 11).
    // The packet's memory grows with the bytes that arrive, not with what its length field claims. The
    // stream, when given, is told of its reply's bytes as they come.
    int32_t Receive(const std::atomic<bool>& connected, JDWPMessage* packet,
                    zjdwp::ReplyStream* stream = nullptr);
    // The same without waiting: frames what has arrived, and *whole says whether that made a packet. A packet
    // begun stays in hand for the next call of either.
    int32_t ReceiveArrived(const std::atomic<bool>& connected, JDWPMessage* packet, bool* whole,
                           zjdwp::ReplyStream* stream = nullptr);
    // Whether bytes of a next packet were received already, and whether they make a whole packet (or a
    // broken header).
    bool HasBytesInHand() const { return m_carryCount > 0 || m_framing; }
    bool HasPacketInHand() const;
    // Waits until the socket has bytes, the peer closed it or it was closed (1), the nudge is set (2), or the
    // limit passes (0); -1 on a socket error.
    int WaitReadable(const zjdwp::platform::SocketNudge& nudge, std::chrono::milliseconds limit) {
        return zjdwp::platform::WaitReadable(m_socket, nudge, limit);
    }
    // Waits for bytes to arrive, for the receiver thread alone: where arrivals are told once it returns once
    // for each, however long the bytes then stay unread; elsewhere it returns while bytes wait to be read.
    int WaitArrival(std::chrono::milliseconds limit) { return m_arrivals.Wait(limit); }
    bool ArrivalsToldOnce() const { return m_arrivals.OncePerArrival(); }
    // While a thread other than the receiver reads, the receiver is not told of what arrives.
    void PauseArrivals() { m_arrivals.Pause(); }
    void ResumeArrivals() { m_arrivals.Resume(); }

  private:
    // A packet left to the thread writing.
    struct Outgoing {
        std::unique_ptr<JDWPMessage> packet;
        Outgoing* next;
    };

    ~JVMAcceptConnector() override;

    // Writes the chain of packets, in order, in one write where their copy can be had; closes the
    // connection when a write fails. For the one thread writing.
    void Write(const Outgoing* first);

    // Moves what is in hand into the packet being framed; *whole once it is complete, then in *packet.
    // Otherwise the stream, when the packet is its reply, is told of what has come.
    int32_t Frame(JDWPMessage* packet, bool* whole, zjdwp::ReplyStream* stream);
    // Reads once from the socket, into the packet being framed or the carry. Without `wait`, *nothingYet says
    // that there was nothing to read.
    int32_t ReadMore(const std::atomic<bool>& connected, bool wait, bool* nothingYet);
    void Consume(size_t count);

    zjdwp::platform::SocketHandle m_socket;
    const std::shared_ptr<zjdwp::PacketTrace> m_trace;
    // Null while nobody writes; otherwise &m_writing, or the packets left since the writer began, newest
    // first, ending at &m_writing.
    std::atomic<Outgoing*> m_outgoing{nullptr};
    Outgoing m_writing{nullptr, nullptr};
    std::vector<uint8_t> m_wire;  // the writer's: the packets of one write
    std::function<bool()> m_writerElsewhere;
    zjdwp::platform::ArrivalWatch m_arrivals;
    std::atomic<bool> m_closed{false};
    std::unique_ptr<JDWPMessage> m_framing;  // header read, data still coming
    bool m_streamed = false;                 // a stream is told of the packet being framed
    size_t m_dropped = 0;                    // of its data, the bytes the stream was done with
    // The data of the packet being framed that has not arrived yet.
    size_t Missing() const {
        return static_cast<size_t>(m_framing->DataSize()) - m_dropped - m_framing->data.size();
    }
    uint8_t m_carry[kReadSize];  // bytes received that belong to no packet begun yet
    size_t m_carryCount = 0;
};
