/*
 * Connects zdb to a debuggee, either by calling one that listens or by waiting for one to call.
 * Both ways fetch the library's manager, use its first connector of the right kind and pass the
 * new machine through the same start-up exchange. The caller gets a ready machine and a phrase on
 * how it was reached, or null and an error text.
 */
#include "tools/zdb/connect.h"

#include <thread>

#include "tools/zdb/inbox.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// A debuggee that listens may still be starting: refused connections are tried again this long, and its
// handshake has as long again.
constexpr int64_t kAttachMs = 15000;

std::string Named(const Endpoint& endpoint) {
    return endpoint.address + " port " + std::to_string(endpoint.port);
}

JVirtualMachineManager* Manager(std::string* error) {
    JVirtualMachineManager* manager = nullptr;
    if (const int32_t result = JBootstrap::VirtualMachineManager(&manager)) {
        *error = "The debugger library cannot start: " + Reason(result) + ".";
        return nullptr;
    }
    return manager;
}

JVirtualMachine* Started(JVirtualMachine* vm, std::string* error) {
    // A machine that fails here is disposed of before null is returned, so callers have nothing
    // left to clean up.
    if (const int32_t result = vm->InitVM()) {
        *error = "The debuggee connected but its start-up exchange failed: " + Reason(result) + ".";
        vm->Dispose();
        return nullptr;
    }
    return vm;
}

}  // namespace

JVirtualMachine* AttachTo(const Endpoint& endpoint, std::string* how, std::string* error) {
    JVirtualMachineManager* manager = Manager(error);
    if (!manager) return nullptr;
    if (!manager->m_attachingConnectors || manager->m_attachingConnectors->empty()) {
        *error = "The debugger library has no attaching connector.";
        return nullptr;
    }
    JAttachingConnector* attacher = (*manager->m_attachingConnectors)[0];
    JVirtualMachine* vm = nullptr;
    if (const int32_t result =
            attacher->Attach(Wide(endpoint.address).c_str(), endpoint.port, kAttachMs, kAttachMs, &vm)) {
        *error = "Cannot attach to " + Named(endpoint) + ": " +
                 (result == JResult::TRANSPORT_ERROR
                      ? std::string("nothing listens there, or it did not answer the JDWP handshake")
                      : Reason(result)) +
                 ".";
        // A failed attach may still have handed out a machine, which nobody else would dispose of.
        if (vm) vm->Dispose();
        return nullptr;
    }
    *how = "attached to " + Named(endpoint);
    return Started(vm, error);
}

JVirtualMachine* ListenFor(const Endpoint& endpoint, const Listening& listening, int giveUp, std::string* how,
                           std::string* error) {
    JVirtualMachineManager* manager = Manager(error);
    if (!manager) return nullptr;
    JListeningConnector* listener = (*manager->m_listeningConnectors)[0];
    const std::string address = endpoint.address.empty() ? "127.0.0.1" : endpoint.address;
    uint16_t bound = 0;
    if (const int32_t result = listener->StartListening(Wide(address).c_str(), endpoint.port, &bound)) {
        *error = "Cannot listen on " + address + " port " + std::to_string(endpoint.port) + ": " +
                 (result == JResult::TRANSPORT_ERROR ? std::string("the address or port cannot be had")
                                                     : Reason(result)) +
                 ".";
        return nullptr;
    }
    // Port 0 asks for any free port, so the message and the callback take the listener's actual
    // one.
    bound = listener->m_port;
    const std::string where = Utf8(listener->m_address) + " port " + std::to_string(bound);
    listening("Listening on " + where + "; waiting for the debuggee to connect (Ctrl-C gives up).", bound);

    // Ctrl-C ends the wait: the connector's own way is StopListening from another thread.
    Inbox accepted;
    Interrupts& interrupts = Interrupts::Instance();
    // Drops an earlier Ctrl-C, which would otherwise end the new wait at once.
    interrupts.Clear();
    bool interrupted = false, givenUp = false;
    std::thread watcher([&] {
        // The result is a position in this list: 0 is the wake-up posted after Accept, 1 is
        // Ctrl-C, 2 is giveUp.
        const int ready = WaitReadable({accepted.WakeDescriptor(), interrupts.Descriptor(), giveUp}, -1);
        if (ready <= 0) return;
        interrupted = ready == 1;
        givenUp = ready == 2;
        listener->StopListening();
    });
    JVirtualMachine* vm = nullptr;
    const int32_t result = listener->Accept(0, 0, &vm);
    // Wakes the watcher once Accept has returned; without it the join could wait forever.
    accepted.Post(Notice::Kind::Info, "");
    // The watcher sets both flags and uses local variables by reference, so it must have ended
    // before they are read or go away.
    watcher.join();
    listener->StopListening();
    // A debuggee accepted just as Ctrl-C came is kept, since the result counts and not the flags.
    if (result || !vm) {
        *error = interrupted ? "Gave up waiting for a debuggee."
                 : givenUp   ? "The debuggee ended before it connected."
                             : "No debuggee could connect on " + where + ": " + Reason(result) + ".";
        if (vm) vm->Dispose();
        return nullptr;
    }
    *how = "accepted on " + where;
    return Started(vm, error);
}

}  // namespace zdb
