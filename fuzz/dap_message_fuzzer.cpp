// The adapter's incoming messages: arbitrary bytes, cut into arbitrary pieces, read by its Content-Length
// framing into message bodies; each body parsed as the protocol's JSON, and a request's arguments read into
// every request's struct, as the request table does. Nothing may crash or throw past the places that answer
// for it (a malformed body, arguments of the wrong type); the framing, once broken, stays broken, and a body
// is never longer than its limit.
//
// Input: byte 0 is the size of the pieces the stream arrives in (0: all at once); the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/dap/message_reader.h"
#include "tools/dap/protocol_json.h"

namespace {

// A body limit the input can reach past.
constexpr size_t kMaxBody = 2048;

class Pieces : public zdap::ByteSource {
  public:
    Pieces(const uint8_t* bytes, size_t size, size_t piece) : m_bytes(bytes), m_size(size), m_piece(piece) {}

    long Read(char* buffer, size_t size) override {
        size_t count = std::min(size, m_size - m_at);
        if (m_piece) count = std::min(count, m_piece);
        std::memcpy(buffer, m_bytes + m_at, count);
        m_at += count;
        return static_cast<long>(count);
    }

  private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_piece;
    size_t m_at = 0;
};

template <class Arguments>
void ReadAs(const zdap::Json& arguments) {
    try {
        Arguments read{};
        from_json(arguments, read);
    } catch (const zdap::Json::exception&) {
        // The request table answers these as arguments that are not as the protocol has them.
    }
}

void ReadArguments(const zdap::Json& arguments) {
    ReadAs<zdap::InitializeArguments>(arguments);
    ReadAs<zdap::LaunchArguments>(arguments);
    ReadAs<zdap::AttachArguments>(arguments);
    ReadAs<zdap::DisconnectArguments>(arguments);
    ReadAs<zdap::SetBreakpointsArguments>(arguments);
    ReadAs<zdap::SetExceptionBreakpointsArguments>(arguments);
    ReadAs<zdap::DataBreakpointInfoArguments>(arguments);
    ReadAs<zdap::SetDataBreakpointsArguments>(arguments);
    ReadAs<zdap::SourceArguments>(arguments);
    ReadAs<zdap::ThreadArguments>(arguments);
    ReadAs<zdap::StackTraceArguments>(arguments);
    ReadAs<zdap::ScopesArguments>(arguments);
    ReadAs<zdap::VariablesArguments>(arguments);
    ReadAs<zdap::SetVariableArguments>(arguments);
    ReadAs<zdap::EvaluateArguments>(arguments);
    ReadAs<zdap::NoArguments>(arguments);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    Pieces stream(input + 1, size - 1, input[0]);
    zdap::MessageReader reader(stream, kMaxBody);
    for (;;) {
        const zdap::MessageReader::Result next = reader.Next();
        if (next.status == zdap::MessageReader::Status::Broken) {
            if (next.problem.empty()) std::abort();
            if (reader.Next().status != zdap::MessageReader::Status::Broken) std::abort();
            break;
        }
        if (next.status == zdap::MessageReader::Status::End) break;
        if (next.body.size() > kMaxBody) std::abort();
        const zdap::IncomingMessage message = zdap::ParseMessage(next.body);
        const bool request = message.kind == zdap::IncomingMessage::Kind::Request;
        if (!request && message.problem.empty()) std::abort();
        if (request) ReadArguments(message.request.arguments);
        // An answer goes out as JSON whatever bytes the command and the problem quote.
        zdap::Response answer;
        answer.requestSeq = message.request.seq;
        answer.command = message.request.command;
        answer.success = false;
        answer.message = message.problem;
        if (zdap::SerializeResponse(1, answer).empty()) std::abort();
    }
    return 0;
}
