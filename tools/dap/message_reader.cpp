/*
 * Cuts a byte stream into messages. Next takes a header off the buffer with ReadHeader, gets the
 * body's length from ParseHeader, then calls Fill until that many bytes are there. Bytes beyond
 * the body stay in the buffer and begin the next message. Once Broken has run, later calls to Next
 * answer Broken without reading, because the start of a message can no longer be found.
 */
#include "tools/dap/message_reader.h"

#include <algorithm>

#include <zjdwp/host/text.h>

namespace zdap {
namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr char kLengthField[] = "Content-Length";

}  // namespace

MessageReader::MessageReader(ByteSource& source, size_t maxBody) : m_source(source), m_maxBody(maxBody) {}

// False covers both the end and a failure of the input; m_failed tells the callers which it was.
bool MessageReader::Fill() {
    char chunk[kReadSize];
    const long read = m_source.Read(chunk, sizeof chunk);
    if (read < 0) m_failed = true;
    if (read <= 0) return false;
    m_buffer.append(chunk, static_cast<size_t>(read));
    return true;
}

MessageReader::Result MessageReader::Broken(std::string problem) {
    m_broken = true;
    m_buffer.clear();
    Result result;
    result.status = Status::Broken;
    result.problem = std::move(problem);
    return result;
}

bool MessageReader::ReadHeader(std::string* header, Result* failure) {
    for (;;) {
        // The header ends at its first empty line; lines end in CR LF (a bare LF is taken too).
        size_t end = m_buffer.find("\r\n\r\n");
        size_t skip = 4;
        const size_t bare = m_buffer.find("\n\n");
        // The earlier of the two endings counts, since a later one may belong to the body or to
        // another message.
        if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
            end = bare;
            skip = 2;
        }
        if (end != std::string::npos) {
            // One Fill can bring up to 64 KiB, so a header found complete may still be over the
            // limit.
            if (end > kMaxHeaderBytes) break;
            *header = m_buffer.substr(0, end);
            m_buffer.erase(0, end + skip);
            return true;
        }
        if (m_buffer.size() > kMaxHeaderBytes) break;
        // Input that ends with nothing buffered ended between messages and is reported as End;
        // with bytes left over, a header was cut off.
        const bool hadBytes = !m_buffer.empty();
        if (!Fill()) {
            if (m_failed) {
                *failure = Broken("the input failed");
            } else if (hadBytes) {
                *failure = Broken("the input ended inside a message's header");
            } else {
                *failure = Result{};  // a clean end between messages
            }
            return false;
        }
    }
    *failure = Broken("a message's header is longer than " + std::to_string(kMaxHeaderBytes) +
                      " bytes without the empty line that ends it");
    return false;
}

bool MessageReader::ParseHeader(const std::string& header, size_t* length, Result* failure) {
    bool found = false;
    size_t start = 0;
    // The last line has no line feed: for "Content-Length: 5" end becomes 17 and start 18, past
    // the size, which ends the loop.
    while (start <= header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos) end = header.size();
        std::string line = header.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            *failure = Broken("a header line without a colon: \"" + line.substr(0, 80) + "\"");
            return false;
        }
        if (!zjdwp::host::EqualsFolded(zjdwp::host::Trim(line.substr(0, colon)), kLengthField))
            continue;  // Content-Type and others
        const std::string value = zjdwp::host::Trim(line.substr(colon + 1));
        // The limit of 12 digits keeps stoull from overflowing and throwing.
        if (value.empty() || value.size() > 12 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            *failure = Broken("Content-Length is no number of bytes: \"" + value.substr(0, 40) + "\"");
            return false;
        }
        if (found) {
            *failure = Broken("a message's header gives Content-Length twice");
            return false;
        }
        *length = std::stoull(value);
        found = true;
    }
    if (!found) {
        *failure = Broken("a message's header has no Content-Length");
        return false;
    }
    // Checked before any more input is read, so an oversized message is refused on its header
    // alone.
    if (*length > m_maxBody) {
        *failure = Broken("a message of " + std::to_string(*length) + " bytes is over the limit of " +
                          std::to_string(m_maxBody) + " bytes");
        return false;
    }
    return true;
}

MessageReader::Result MessageReader::Next() {
    if (m_broken) return Broken("the framing was lost earlier");
    Result failure;
    std::string header;
    if (!ReadHeader(&header, &failure)) return failure;
    size_t length = 0;
    if (!ParseHeader(header, &length, &failure)) return failure;
    // The body may be partly or wholly in the buffer already, read along with the header.
    while (m_buffer.size() < length) {
        if (!Fill()) return Broken(m_failed ? "the input failed" : "the input ended inside a message's body");
    }
    Result result;
    result.status = Status::Message;
    result.body = m_buffer.substr(0, length);
    m_buffer.erase(0, length);
    return result;
}

}  // namespace zdap
