// A virtual machine accepted from the fake debuggee over loopback, with the start-up exchange done.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/transport.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// The manager's listening connector, listening on 127.0.0.1 at a port the system chose. The connector is
// the process's own, so every test shares it.
JListeningConnector* Listener();

// What ConnectedVM's debuggee announces at start-up.
StartupInfo ZemloStartup();

// Accepts the fake debuggee and, unless told otherwise, runs InitVM. Dispose runs at the end of the test.
class ConnectedVM {
  public:
    explicit ConnectedVM(IdSizes sizes = {}, bool initVM = true, Options options = {});
    ~ConnectedVM();
    ConnectedVM(const ConnectedVM&) = delete;
    ConnectedVM& operator=(const ConnectedVM&) = delete;

    // Disposes of the virtual machine now (the destructor then does nothing).
    void Dispose();
    VMLink& Link() const { return *Transport::Of(*vm).link; }

    FakeDebuggee fake;
    JVirtualMachine* vm = nullptr;
};

}  // namespace zjdwp::test
