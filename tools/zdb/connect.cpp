/*
 * Turns a request to attach, listen or launch into a connected debuggee, or into a null pointer
 * and one sentence saying why not. Each of the three ways makes a Reaching, puts an InterruptWatch
 * on it so that Ctrl-C can end the wait from a second thread, then blocks in the host layer. The
 * ReachError that comes back is put into words by Sentence. A launched program's output is cut
 * into lines by a callback and posted to the inbox.
 */
#include "tools/zdb/connect.h"

#include <zjdwp/host/system.h>

#include <cctype>
#include <filesystem>
#include <thread>

#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

namespace host = zjdwp::host;

std::string Named(const Endpoint& endpoint) {
    return (endpoint.address.empty() ? std::string("127.0.0.1") : endpoint.address) + " port " +
           std::to_string(endpoint.port);
}

// Why nothing was reached, in zdb's words.
std::string Sentence(const host::ReachError& error, const std::string& where) {
    switch (error.what) {
        case host::ReachError::What::NoLibrary:
            // A zero result has no reason to give, so the sentence then ends after "cannot start".
            return "The debugger library cannot start" + (error.result ? ": " + Reason(error.result) : "") +
                   ".";
        case host::ReachError::What::CannotListen:
            return "Cannot listen on " + where + ": " +
                   (error.result == JResult::TRANSPORT_ERROR
                        ? std::string("the address or port cannot be had")
                        : Reason(error.result)) +
                   ".";
        case host::ReachError::What::GivenUp:
            return "Gave up waiting for a debuggee.";
        case host::ReachError::What::CannotAttach:
            return "Cannot attach to " + where + ": " +
                   (error.result == JResult::TRANSPORT_ERROR
                        ? std::string("nothing listens there, or it did not answer the JDWP handshake")
                        : Reason(error.result)) +
                   ".";
        case host::ReachError::What::StartUpFailed:
            return "The debuggee connected but its start-up exchange failed: " + Reason(error.result) + ".";
        case host::ReachError::What::NotConnected:
            // With no program named in the error there is none to describe, so the address is
            // given instead.
            if (error.program.empty()) return "No debuggee could connect on " + where + ".";
            return "The launched program " + error.Sentence() + ".";
        case host::ReachError::What::ProgramEnded:
            return "The launched program " + error.Sentence() + ".";
        default: {
            std::string sentence = error.Sentence();
            // The cases above use error.Sentence() in mid-sentence; here it stands first, so its
            // first letter is raised. The cast matters because toupper is undefined for a negative
            // char.
            if (!sentence.empty())
                sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
            return sentence + ".";
        }
    }
}

// Ctrl-C gives the wait up while it lasts.
class InterruptWatch {
  public:
    explicit InterruptWatch(host::Reaching& reaching) {
        Interrupts& interrupts = Interrupts::Instance();
        // Must come before the thread starts: a Ctrl-C left from earlier would otherwise give up
        // this wait at once.
        interrupts.Clear();
        m_thread = std::thread([this, &reaching, &interrupts] {
            // WaitFor returns the index of the flag that woke it: 0 is m_done, where the thread
            // just ends, and 1 is Ctrl-C.
            if (WaitFor({&m_done, &interrupts.Flag()}) == 1) reaching.GiveUp();
        });
    }
    ~InterruptWatch() {
        // Set comes before join, since the thread sleeps until a flag is set and joining first
        // could hang. After the join nothing touches the Reaching any more, which is why callers
        // declare the watch after it: locals are destroyed in reverse order.
        m_done.Set();
        m_thread.join();
    }

  private:
    host::system::WakeFlag m_done;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<host::Debuggee> AttachTo(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                         const std::function<void(const std::string&)>& say,
                                         std::string* error) {
    host::Reaching reaching;
    InterruptWatch watch(reaching);
    host::ReachError why;
    std::unique_ptr<host::Debuggee> debuggee =
        host::Debuggee::Attach(endpoint, timeout, &why, &reaching, [&] {
            say("Nothing listens on " + Named(endpoint) + " yet; trying again for " +
                std::to_string(timeout.count()) + " ms (Ctrl-C gives up).");
        });
    // Giving up is worded here because Sentence speaks of waiting for a debuggee, which suits
    // listening.
    if (!debuggee)
        *error = why.what == host::ReachError::What::GivenUp ? "Gave up attaching to " + Named(endpoint) + "."
                                                             : Sentence(why, Named(endpoint));
    return debuggee;
}

std::unique_ptr<host::Debuggee> ListenFor(const Endpoint& endpoint, const Listening& listening,
                                          std::string* error) {
    host::Reaching reaching;
    InterruptWatch watch(reaching);
    // Starts as the endpoint asked for, so a failure before the callback runs still has a place to
    // name.
    Endpoint bound = endpoint;
    host::ReachError why;
    std::unique_ptr<host::Debuggee> debuggee = host::Debuggee::AwaitServer(
        endpoint, std::chrono::milliseconds(0),
        [&](const Endpoint& at) {
            bound = at;
            listening(
                "Listening on " + Named(at) + "; waiting for the debuggee to connect (Ctrl-C gives up).",
                at.port);
        },
        &reaching, &why);
    if (!debuggee) *error = Sentence(why, Named(bound));
    return debuggee;
}

std::unique_ptr<host::Debuggee> LaunchProgram(const std::vector<std::string>& argv,
                                              std::chrono::milliseconds timeout, const Listening& listening,
                                              Inbox& inbox, std::string* error, host::ReachError* reach) {
    host::Reaching reaching;
    InterruptWatch watch(reaching);
    host::LaunchSettings settings;
    settings.argv = argv;
    settings.timeout = timeout;
    settings.mergeErrors = true;
    uint16_t port = 0;
    // Holds port and listening by reference, so it may be called only until this function returns.
    settings.listening = [&](uint16_t at) {
        port = at;
        listening("Listening on 127.0.0.1 port " + std::to_string(at) +
                      "; waiting for the debuggee to connect "
                      "(Ctrl-C gives up).",
                  at);
    };
    // What the program prints, line by line, named after it (zsim.exe as zsim).
    std::filesystem::path program = std::filesystem::path(argv.empty() ? "" : argv[0]).filename();
    // Only .exe is dropped; run.sh keeps its whole name.
    if (EqualsFolded(program.extension().string(), ".exe")) program.replace_extension();
    const std::string name = "[" + program.string() + "] ";
    // Text arrives in pieces that may break inside a line, so the unfinished rest is kept between
    // calls. It is shared so that copies of the callback use one buffer, and it lives as long as
    // they do. The inbox is held by reference and must outlive them.
    auto pending = std::make_shared<std::string>();
    settings.output = [&inbox, name, pending](host::ChildProcess::Stream, const std::string& text) {
        *pending += text;
        // For "ab\r\ncd" end is 3 and length 2: "ab" is posted, four bytes are erased and "cd"
        // waits for its newline.
        for (size_t end; (end = pending->find('\n')) != std::string::npos;) {
            // A line that ends as Windows ends lines is the same line.
            const size_t length = end > 0 && (*pending)[end - 1] == '\r' ? end - 1 : end;
            inbox.Post(Notice::Kind::Info, name + pending->substr(0, length));
            pending->erase(0, end + 1);
        }
        // An empty text is the signal to post a last line that had no newline.
        if (text.empty() && !pending->empty()) {
            inbox.Post(Notice::Kind::Info, name + *pending);
            pending->clear();
        }
    };
    host::ReachError why;
    std::unique_ptr<host::Debuggee> debuggee = host::Debuggee::Launch(settings, &reaching, &why);
    if (!debuggee) *error = Sentence(why, "127.0.0.1 port " + std::to_string(port));
    // Copied on success too, so callers must judge by the returned pointer.
    if (reach) *reach = why;
    return debuggee;
}

std::vector<std::string> ZsimArguments(const Options& options, const std::string& model) {
    // The option wins over the built-in path; if neither gives a program, the empty name is passed
    // on to ZsimCommand.
    std::string zsim = options.zsim;
#ifdef ZDB_ZSIM
    // The zsim the build made beside zdb.
    if (zsim.empty() && host::system::IsExecutable(ZDB_ZSIM)) zsim = ZDB_ZSIM;
#endif
    return host::ZsimCommand({zsim, model, 1, 8});
}

}  // namespace zdb
