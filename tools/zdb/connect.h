// Reaching a debuggee through the host layer: listening for one that connects (the server's agent, zsim
// --connect, a JVM with server=n), attaching to one that listens (zsim --listen, a JVM with server=y), or
// launching a program that connects. Each ends with the start-up exchange done; Ctrl-C gives a wait up.
#pragma once

#include <zjdwp/host/debuggee.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/zdb/inbox.h"
#include "tools/zdb/options.h"

namespace zdb {

// Where zdb listens, in a sentence and as the port bound.
using Listening = std::function<void(const std::string& said, uint16_t port)>;

// Null with *error a sentence when no debuggee was reached. A debuggee that listens may still be starting:
// a refused connection is tried again until the time-out, `say` told so once; Ctrl-C gives it up.
std::unique_ptr<zjdwp::host::Debuggee> AttachTo(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                                const std::function<void(const std::string&)>& say,
                                                std::string* error);
// `listening` is told where zdb listens before it waits.
std::unique_ptr<zjdwp::host::Debuggee> ListenFor(const Endpoint& endpoint, const Listening& listening,
                                                 std::string* error);
// The program's output goes to the inbox line by line, as "[name] line"; *reach says what failed.
std::unique_ptr<zjdwp::host::Debuggee> LaunchProgram(const std::vector<std::string>& argv,
                                                     std::chrono::milliseconds timeout,
                                                     const Listening& listening, Inbox& inbox,
                                                     std::string* error,
                                                     zjdwp::host::ReachError* reach = nullptr);
// The command line that launches zsim with the model (its demo when empty).
std::vector<std::string> ZsimArguments(const Options& options, const std::string& model);

}  // namespace zdb
