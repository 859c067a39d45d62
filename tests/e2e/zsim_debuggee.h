// zsim as the debuggee of an end-to-end test: started as a child process against the library, which
// listens for it (zsim --connect) or attaches to it (zsim --listen), and ready once its VM_START is taken.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/event_waits.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// Bound for anything zsim does: starting, connecting, reaching a line, running to its end.
constexpr std::chrono::seconds kZsimBound{60};

struct ZsimOptions {
    std::string model;  // the model file's text; empty: the built-in demo
    int sessions = 1;
    int idSize = 8;
    bool attach = false;  // the library attaches to zsim --listen instead of zsim connecting
};

class ZsimTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Starts zsim, connects it to the library, runs InitVM and takes its VM_START set (with suspend=y,
    // every session waits for the first resume).
    void StartZsim(const ZsimOptions& options);
    // The next event set, or null with a failure recorded when none comes within the bound.
    EventSetPtr TakeEventSet();
    // Sets until one holds an event of `kind` (those before it resumed when they suspended something).
    EventSetPtr AwaitEventSet(uint8_t kind);
    // The unit's class, once a class-prepare request for it has stopped the session that loads it; the
    // set is held in *held. A set already held there is resumed once the request is made.
    JReferenceType* AwaitUnit(const wchar_t* name, EventSetPtr* held);
    // Disposes of the virtual machine and waits for zsim to end: its exit code, -1 when it did not end.
    int DetachAndWait();
    // Waits for zsim to end by itself (after VM_DEATH): its exit code, -1 when it did not end.
    int WaitForEnd();

    JVirtualMachine* m_vm = nullptr;
    std::unique_ptr<platform::Process> m_zsim;

  private:
    std::vector<std::string> Arguments(const ZsimOptions& options, const std::string& where);
    void Connect(const ZsimOptions& options);
    void Attach(const ZsimOptions& options);

    std::string m_modelFile;
};

}  // namespace zjdwp::test
