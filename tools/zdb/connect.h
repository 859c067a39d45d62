// Reaching a debuggee: listening for one that connects (the server's agent, zsim --connect, a JVM with
// server=n) or attaching to one that listens (zsim --listen, a JVM with server=y). Both end with the
// start-up exchange done.
#pragma once

#include <zjdwp/zjdwp.h>

#include <functional>
#include <string>

#include "tools/zdb/options.h"

namespace zdb {

// The virtual machine, or null with *error a sentence; *how says how it was reached.
JVirtualMachine* AttachTo(const Endpoint& endpoint, std::string* how, std::string* error);
// Where zdb listens, in a sentence and as the port bound.
using Listening = std::function<void(const std::string& said, uint16_t port)>;
// `listening` is told where zdb listens before it waits; Ctrl-C gives the wait up, and so does the
// descriptor `giveUp` (-1: none) once it is readable.
JVirtualMachine* ListenFor(const Endpoint& endpoint, const Listening& listening, int giveUp, std::string* how,
                           std::string* error);

}  // namespace zdb
