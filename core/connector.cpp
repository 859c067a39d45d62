#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"

using namespace zjdwp;

const char JConnector::JDWPHandshake[] = "JDWP-Handshake";

JConnector::~JConnector() {
    JConnector::CloseSocket();
}

JSocketHandle JConnector::GetSocket() {
    if (m_socket == platform::kInvalidSocket) m_socket = platform::OpenStreamSocket(m_family);
    return m_socket;
}

int32_t JConnector::CloseSocket() {
    if (m_socket != platform::kInvalidSocket) {
        platform::Close(m_socket);
        m_socket = platform::kInvalidSocket;
    }
    return JResult::SUCCESS;
}
