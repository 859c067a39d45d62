/*
 * Runs one session as a loop on the calling thread: the reader frames a body, ParseMessage sorts
 * it, and requests go to the session while malformed messages are refused here without reaching
 * it. Responses and events share one messenger.
 */
#include "tools/dap/server.h"

#include <ostream>

#include "tools/dap/message_reader.h"
#include "tools/dap/message_writer.h"
#include "tools/dap/messenger.h"
#include "tools/dap/protocol_json.h"
#include "tools/dap/request_table.h"
#include "tools/dap/session.h"

namespace zdap {

SessionEnd ServeSession(ByteSource& input, ByteSink& output, std::ostream& err) {
    MessageWriter writer(output);
    Messenger messenger(writer);
    MessageReader reader(input);
    SessionEnd end = SessionEnd::InputEnded;
    {
        // The session has its own block so that its destructor, which ends a remaining connection
        // and may send events, runs before the return and while the messenger still exists.
        Session session(messenger);
        for (;;) {
            MessageReader::Result read = reader.Next();
            if (read.status == MessageReader::Status::End) break;
            if (read.status == MessageReader::Status::Broken) {
                const std::string sentence = "zjdwp-dap: " + read.problem + "; the session ends";
                messenger.Say("important", sentence + "\n");
                err << sentence << std::endl;
                end = SessionEnd::FramingLost;
                break;
            }
            const IncomingMessage message = ParseMessage(read.body);
            if (message.kind == IncomingMessage::Kind::Ignored) continue;
            if (message.kind == IncomingMessage::Kind::Malformed) {
                messenger.Send(
                    RequestTable::Refuse(message.request.seq, message.request.command, message.problem));
                continue;
            }
            session.Handle(message.request);
            // Asked after Handle has sent the response, so a disconnect is answered before the
            // loop ends.
            if (session.Finished()) {
                end = SessionEnd::Disconnected;
                break;
            }
        }
    }
    return end;
}

}  // namespace zdap
