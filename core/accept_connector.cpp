#include "core/accept_connector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zjdwp/constants.h"

using namespace zjdwp;

namespace {
// Largest step by which a packet's buffer grows ahead of its bytes.
constexpr size_t kMaxGrowth = size_t{1} << 20;
}  // namespace

JVMAcceptConnector::JVMAcceptConnector(platform::SocketHandle socket) : m_socket(socket) {}

JVMAcceptConnector::~JVMAcceptConnector() {
    platform::Close(m_socket);
}

int32_t JVMAcceptConnector::Close() {
    if (!m_closed.exchange(true, std::memory_order_acq_rel)) platform::Shutdown(m_socket);
    return JResult::SUCCESS;
}

int32_t JVMAcceptConnector::Send(const JDWPMessage& packet) {
    if (IsClosed()) return JResult::TRANSPORT_ERROR;
    // One buffer, one write: header and data together.
    std::vector<uint8_t> wire(static_cast<size_t>(kHeaderSize) + packet.data.size());
    packet.WriteHeader(wire.data());
    if (!packet.data.empty()) std::memcpy(wire.data() + kHeaderSize, packet.data.data(), packet.data.size());
    return platform::SendAll(m_socket, wire.data(), wire.size()) ? JResult::SUCCESS
                                                                 : JResult::TRANSPORT_ERROR;
}

bool JVMAcceptConnector::HasPacketInHand() const {
    if (m_carryCount < static_cast<size_t>(kHeaderSize)) return false;
    // A broken header is in hand too: reading it ends the connection.
    JDWPMessage header;
    return !header.ReadHeader(m_carry) || m_carryCount >= static_cast<size_t>(header.length);
}

int32_t JVMAcceptConnector::ReadSome(const std::atomic<bool>& connected, uint8_t* into, size_t capacity,
                                     size_t* got) {
    if (!connected.load(std::memory_order_acquire)) return JDWPError::VM_DEAD;
    const long count = platform::Receive(m_socket, into, capacity);
    if (count <= 0) return JResult::TRANSPORT_ERROR;
    if (!connected.load(std::memory_order_acquire)) return JDWPError::VM_DEAD;
    *got = static_cast<size_t>(count);
    return JResult::SUCCESS;
}

int32_t JVMAcceptConnector::Receive(const std::atomic<bool>& connected, JDWPMessage* packet) {
    if (IsClosed()) return JResult::TRANSPORT_ERROR;

    // The header: carried-over bytes first, then reads until 11 bytes are at hand.
    uint8_t header[kHeaderSize];
    size_t atHand = std::min(m_carryCount, static_cast<size_t>(kHeaderSize));
    std::memcpy(header, m_carry, atHand);
    size_t rest = m_carryCount - atHand;  // carried bytes past the header
    std::memmove(m_carry, m_carry + atHand, rest);
    m_carryCount = rest;
    while (atHand < static_cast<size_t>(kHeaderSize)) {
        size_t got = 0;
        if (int32_t result = ReadSome(connected, m_carry, kReadSize, &got)) return result;
        const size_t used = std::min(got, kHeaderSize - atHand);
        std::memcpy(header + atHand, m_carry, used);
        atHand += used;
        std::memmove(m_carry, m_carry + used, got - used);
        m_carryCount = got - used;
    }
    if (!packet->ReadHeader(header)) return JResult::TRANSPORT_ERROR;

    // The data: what was carried over, then as many reads as the packet needs.
    const size_t dataSize = static_cast<size_t>(packet->DataSize());
    const size_t carried = std::min(m_carryCount, dataSize);
    packet->data.assign(m_carry, m_carry + carried);
    std::memmove(m_carry, m_carry + carried, m_carryCount - carried);
    m_carryCount -= carried;
    return ReceiveData(connected, packet, dataSize - carried);
}

int32_t JVMAcceptConnector::ReceiveData(const std::atomic<bool>& connected, JDWPMessage* packet,
                                        size_t missing) {
    std::vector<uint8_t>& data = packet->data;
    while (missing > 0) {
        if (missing < kReadSize) {
            // The tail: read a whole buffer and keep what belongs to the next packet.
            size_t got = 0;
            if (int32_t result = ReadSome(connected, m_carry, kReadSize, &got)) return result;
            const size_t used = std::min(got, missing);
            data.insert(data.end(), m_carry, m_carry + used);
            std::memmove(m_carry, m_carry + used, got - used);
            m_carryCount = got - used;
            missing -= used;
            continue;
        }
        // A large body goes straight into the packet; the buffer grows only as far as bytes have come.
        const size_t step = std::min({missing, std::max(data.size(), kReadSize), kMaxGrowth});
        const size_t before = data.size();
        data.resize(before + step);
        size_t got = 0;
        const int32_t result = ReadSome(connected, data.data() + before, step, &got);
        data.resize(before + (result == JResult::SUCCESS ? got : 0));
        if (result) return result;
        missing -= got;
    }
    return JResult::SUCCESS;
}
