/*
 * Brings up a test connection: the shared connector listens, the fake debuggee connects to its
 * port, and Accept hands over the virtual machine.
 */
#include "tests/support/connected_vm.h"

namespace zjdwp::test {

JListeningConnector* Listener() {
    JVirtualMachineManager* manager = nullptr;
    EXPECT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    JListeningConnector* listener = (*manager->m_listeningConnectors)[0];
    uint16_t port = 0;
    EXPECT_EQ(listener->StartListening(L"127.0.0.1", 0, &port), JResult::SUCCESS);
    return listener;
}

StartupInfo ZemloStartup() {
    StartupInfo info;
    info.description = "Zemlo debugging agent";
    info.vmVersion = "12.1";
    info.vmName = "Zemlo Server";
    info.capabilities = {true, false, true, false, true, false, true};
    return info;
}

ConnectedVM::ConnectedVM(IdSizes sizes, bool initVM, Options options) {
    JListeningConnector* listener = Listener();
    options.idSizes = sizes;
    // Registered before the debuggee starts, so that the first commands after the handshake
    // already find their handlers.
    fake.AnswerStartup(ZemloStartup());
    fake.Start(listener->m_port, options);
    EXPECT_EQ(listener->Accept(0, 0, &vm), JResult::SUCCESS);
    // EXPECT_EQ records a failure but does not stop the constructor, so vm may still be null here.
    if (vm && initVM) {
        EXPECT_EQ(vm->InitVM(), JResult::SUCCESS);
    }
}

ConnectedVM::~ConnectedVM() {
    Dispose();
}

void ConnectedVM::Dispose() {
    if (vm) vm->Dispose();
    vm = nullptr;
}

}  // namespace zjdwp::test
