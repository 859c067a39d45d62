#include "core/accept_connector.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "zjdwp/constants.h"

using namespace zjdwp;

namespace {
// Largest step by which a packet's buffer grows ahead of its bytes.
constexpr size_t kMaxGrowth = size_t{1} << 20;
// The step of a reply whose bytes are taken apart as they come: what is left to do once the last byte is in
// is the work of one step.
constexpr size_t kStreamedStep = size_t{64} << 10;
// The most of a packet's announced length reserved before its bytes come: one buffer for any reply a
// debuggee really sends (a listing of 100,000 classes is some 5 MB), with no copying as it fills. Reserved
// memory that is never written costs no pages, so a length that lies costs only address space.
constexpr size_t kMostReservedAhead = size_t{16} << 20;
}  // namespace

JVMAcceptConnector::JVMAcceptConnector(platform::SocketHandle socket, std::shared_ptr<PacketTrace> trace)
    : m_socket(socket), m_trace(std::move(trace)), m_arrivals(socket) {}

JVMAcceptConnector::~JVMAcceptConnector() {
    // Packets left to a writing passed on that never came (the connection went first).
    Outgoing* left = m_outgoing.load(std::memory_order_acquire);
    while (left && left != &m_writing) {
        Outgoing* next = left->next;
        delete left;
        left = next;
    }
    platform::Close(m_socket);
}

int32_t JVMAcceptConnector::Close() {
    if (!m_closed.exchange(true, std::memory_order_acq_rel)) platform::Shutdown(m_socket);
    return JResult::SUCCESS;
}

int32_t JVMAcceptConnector::Send(std::unique_ptr<JDWPMessage> packet, bool writesOthers) {
    Outgoing* left = nullptr;
    Outgoing* head = m_outgoing.load(std::memory_order_relaxed);
    for (;;) {
        if (head == nullptr) {
            // acquire: the wire buffer as the last writer left it (its release below) is this writer's now.
            if (m_outgoing.compare_exchange_weak(head, &m_writing, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
                break;
            continue;
        }
        if (!left) {
            left = new (std::nothrow) Outgoing{std::move(packet), nullptr};
            if (!left) return JDWPError::OUT_OF_MEMORY;
        }
        left->next = head;
        // release: the packet is whole before the writer, taking the chain with acquire, writes it.
        if (m_outgoing.compare_exchange_weak(head, left, std::memory_order_release,
                                             std::memory_order_relaxed))
            return JResult::SUCCESS;
    }
    // This thread writes: its own packet, then whatever is left meanwhile, until nothing is.
    Outgoing own{left ? std::move(left->packet) : std::move(packet), nullptr};
    delete left;
    Write(&own);
    if (!writesOthers) {
        Outgoing* expected = &m_writing;
        // release: as in WriteLeft.
        if (m_outgoing.compare_exchange_strong(expected, nullptr, std::memory_order_release,
                                               std::memory_order_relaxed) ||
            (m_writerElsewhere && m_writerElsewhere()))
            return JResult::SUCCESS;
    }
    WriteLeft();
    return JResult::SUCCESS;
}

void JVMAcceptConnector::WriteLeft() {
    for (;;) {
        Outgoing* expected = &m_writing;
        // release: the wire buffer as this writer leaves it goes to the next one.
        if (m_outgoing.compare_exchange_strong(expected, nullptr, std::memory_order_release,
                                               std::memory_order_relaxed))
            return;
        // acquire: the packets left were whole when they were left (the release in Send).
        Outgoing* newest = m_outgoing.exchange(&m_writing, std::memory_order_acquire);
        Outgoing* oldest = nullptr;
        while (newest != &m_writing) {
            Outgoing* next = newest->next;
            newest->next = oldest;
            oldest = newest;
            newest = next;
        }
        Write(oldest);
        while (oldest) {
            Outgoing* next = oldest->next;
            delete oldest;
            oldest = next;
        }
    }
}

int32_t JVMAcceptConnector::Send(const JDWPMessage& packet) {
    return Guarded([&] { return Send(std::make_unique<JDWPMessage>(packet)); });
}

void JVMAcceptConnector::Write(const Outgoing* first) {
    // The one place where packets leave.
    size_t total = 0;
    for (const Outgoing* at = first; at; at = at->next)
        total += static_cast<size_t>(kHeaderSize) + at->packet->data.size();
    // One buffer, one write: the headers and data of every packet together. A buffer grown for a large
    // packet is not kept.
    constexpr size_t kKeptWire = size_t{64} << 10;
    if (m_wire.capacity() > kKeptWire && total <= kKeptWire) std::vector<uint8_t>().swap(m_wire);
    bool copied = true;
    try {
        m_wire.resize(total);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    bool sent = !IsClosed();
    if (sent && m_trace)
        for (const Outgoing* packet = first; packet; packet = packet->next) m_trace->Sent(*packet->packet);
    if (sent && copied) {
        uint8_t* at = m_wire.data();
        for (const Outgoing* packet = first; packet; packet = packet->next) {
            packet->packet->WriteHeader(at);
            const PacketBytes& data = packet->packet->data;
            if (!data.empty()) std::memcpy(at + kHeaderSize, data.data(), data.size());
            at += kHeaderSize + data.size();
        }
        sent = platform::SendAll(m_socket, m_wire.data(), total);
    }
    // Without room for the copy, each packet goes out as its header and then its data.
    for (const Outgoing* packet = first; sent && !copied && packet; packet = packet->next) {
        uint8_t header[kHeaderSize];
        packet->packet->WriteHeader(header);
        const PacketBytes& data = packet->packet->data;
        sent = platform::SendAll(m_socket, header, sizeof header) &&
               (data.empty() || platform::SendAll(m_socket, data.data(), data.size()));
    }
    // A failed write ends the connection: the receiver then posts the one disconnect event, and every wait
    // for a reply ends.
    if (!sent) Close();
}

bool JVMAcceptConnector::HasPacketInHand() const {
    if (m_framing) return Missing() <= m_carryCount;
    if (m_carryCount < static_cast<size_t>(kHeaderSize)) return false;
    // A broken header is in hand too: reading it ends the connection.
    JDWPMessage header;
    return !header.ReadHeader(m_carry) || m_carryCount >= static_cast<size_t>(header.length);
}

void JVMAcceptConnector::Consume(size_t count) {
    std::memmove(m_carry, m_carry + count, m_carryCount - count);
    m_carryCount -= count;
}

int32_t JVMAcceptConnector::Frame(JDWPMessage* packet, bool* whole, ReplyStream* stream) {
    *whole = false;
    if (!m_framing) {
        if (m_carryCount < static_cast<size_t>(kHeaderSize)) return JResult::SUCCESS;
        auto next = std::make_unique<JDWPMessage>();
        if (!next->ReadHeader(m_carry)) return JResult::TRANSPORT_ERROR;
        Consume(kHeaderSize);
        next->data.reserve(std::min(static_cast<size_t>(next->DataSize()), kMostReservedAhead));
        m_framing = std::move(next);
    }
    PacketBytes& data = m_framing->data;
    const size_t taken = std::min(Missing(), m_carryCount);
    data.insert(data.end(), m_carry, m_carry + taken);
    Consume(taken);
    if (Missing() > 0) {
        // The one place where a packet is seen before it is whole: the bytes of one read more each time.
        if (stream && m_framing->IsReply() && m_framing->id == stream->Id()) {
            m_streamed = true;
            const size_t done = std::min(stream->More(*m_framing), data.size());
            // What the stream is done with goes: what is left of it is less than one of its entries.
            if (done > 0) {
                data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(done));
                m_dropped += done;
            }
        }
        return JResult::SUCCESS;
    }
    *packet = std::move(*m_framing);
    m_framing.reset();
    m_streamed = false;
    m_dropped = 0;
    *whole = true;
    if (m_trace) m_trace->Received(*packet);
    return JResult::SUCCESS;
}

int32_t JVMAcceptConnector::ReadMore(const std::atomic<bool>& connected, bool wait, bool* nothingYet) {
    if (!connected.load(std::memory_order_acquire)) return JDWPError::VM_DEAD;
    uint8_t* into = m_carry + m_carryCount;
    size_t room = kReadSize - m_carryCount;
    PacketBytes* body = nullptr;
    size_t before = 0;
    if (m_framing) {
        // Frame took the whole carry: what is missing is longer. A large body goes straight into the packet:
        // into its reserved room, and beyond that by growing only as far as bytes have come; a tail comes
        // through the carry, with the start of what follows it.
        const size_t missing = Missing();
        if (missing >= kReadSize) {
            body = &m_framing->data;
            before = body->size();
            // The room is not zeroed: the read fills it, and what it does not fill is cut off again below. A
            // step of at most kMaxGrowth bounds each read.
            const size_t reserved = body->capacity() - before;
            room = std::min({missing, reserved >= kReadSize ? reserved : std::max(before, kReadSize),
                             m_streamed ? kStreamedStep : kMaxGrowth});
            body->resize(before + room);
            into = body->data() + before;
        }
    }
    const long count =
        wait ? platform::Receive(m_socket, into, room) : platform::ReceiveNow(m_socket, into, room);
    const size_t got = count > 0 ? static_cast<size_t>(count) : 0;
    if (body) body->resize(before + got);
    if (count == platform::kNothingYet && nothingYet) {
        *nothingYet = true;
        return JResult::SUCCESS;
    }
    if (count <= 0) return JResult::TRANSPORT_ERROR;
    if (!connected.load(std::memory_order_acquire)) return JDWPError::VM_DEAD;
    if (!body) m_carryCount += got;
    return JResult::SUCCESS;
}

// A body that cannot be held (OUT_OF_MEMORY) ends the connection as a broken stream does, on whichever thread
// reads: no exception leaves the framing.
int32_t JVMAcceptConnector::Receive(const std::atomic<bool>& connected, JDWPMessage* packet,
                                    ReplyStream* stream) {
    if (IsClosed()) return JResult::TRANSPORT_ERROR;
    return Guarded([&] {
        for (;;) {
            bool whole = false;
            if (int32_t result = Frame(packet, &whole, stream)) return result;
            if (whole) return JResult::SUCCESS;
            if (int32_t result = ReadMore(connected, true, nullptr)) return result;
        }
    });
}

int32_t JVMAcceptConnector::ReceiveArrived(const std::atomic<bool>& connected, JDWPMessage* packet,
                                           bool* whole, ReplyStream* stream) {
    if (IsClosed()) return JResult::TRANSPORT_ERROR;
    return Guarded([&] {
        for (;;) {
            if (int32_t result = Frame(packet, whole, stream)) return result;
            if (*whole) return JResult::SUCCESS;
            bool nothingYet = false;
            if (int32_t result = ReadMore(connected, false, &nothingYet)) return result;
            if (nothingYet) return JResult::SUCCESS;
        }
    });
}
