// zjdwp-probe ADDRESS PORT: listens, accepts one debuggee, runs the start-up exchange and prints what the
// debuggee announced, then lets it go.
#include <zjdwp/zjdwp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: zjdwp-probe ADDRESS PORT\n"
        "  Listens on the numeric ADDRESS and PORT (0: any free port), accepts one debuggee, prints\n"
        "  its name, versions, ID sizes and capabilities, and detaches.\n"
        "  Try: java -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:PORT,suspend=y ...\n");
    return 2;
}

const char* Describe(int32_t result) {
    switch (result) {
        case JResult::TRANSPORT_ERROR:
            return "transport error";
        case JDWPError::VM_DEAD:
            return "connection lost";
        case JDWPError::INTERNAL:
            return "malformed or refused reply";
        case JDWPError::OUT_OF_MEMORY:
            return "out of memory";
        case JDWPError::TRANSPORT_INIT:
            return "socket library could not start";
        default:
            return "error";
    }
}

int Fail(const char* what, int32_t result) {
    std::fprintf(stderr, "zjdwp-probe: %s: %s (%d)\n", what, Describe(result), static_cast<int>(result));
    return 1;
}

void PrintText(const char* label, const wchar_t* text) {
    std::printf("%-14s %ls\n", label, text ? text : L"");
}

void PrintCapability(const char* name, bool value) {
    std::printf("  %-30s %s\n", name, value ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    char* end = nullptr;
    const unsigned long port = std::strtoul(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || port > 65535) return Usage();
    const std::string address = argv[1];
    const std::wstring wideAddress(address.begin(), address.end());

    JVirtualMachineManager* manager = nullptr;
    if (int32_t result = JBootstrap::VirtualMachineManager(&manager)) return Fail("start-up", result);
    JListeningConnector* listener = (*manager->m_listeningConnectors)[0];
    uint16_t bound = 0;
    if (int32_t result = listener->StartListening(wideAddress.c_str(), static_cast<uint16_t>(port), &bound)) {
        std::fprintf(stderr, "zjdwp-probe: cannot listen on %s port %lu (address in use, or not numeric)\n",
                     address.c_str(), port);
        return Fail("listen", result);
    }
    std::printf("listening on %ls port %u\n", listener->m_address, static_cast<unsigned>(bound));
    std::fflush(stdout);

    JVirtualMachine* vm = nullptr;
    if (int32_t result = listener->Accept(0, 0, &vm)) {
        std::fprintf(stderr, "zjdwp-probe: the debuggee's handshake was refused or the connection failed\n");
        return Fail("accept", result);
    }
    const int32_t init = vm->InitVM();
    if (init != JResult::SUCCESS) {
        vm->Dispose();
        return Fail("start-up exchange", init);
    }

    PrintText("name", vm->m_vmName);
    PrintText("description", vm->m_description);
    PrintText("version", vm->m_vmVersion);
    int32_t field = 0, method = 0, object = 0, refType = 0, frame = 0;
    vm->AnnouncedIDSizes(&field, &method, &object, &refType, &frame);
    std::printf("ID sizes       field %d, method %d, object %d, reference type %d, frame %d\n", field, method,
                object, refType, frame);
    std::printf("capabilities\n");
    PrintCapability("watch field modification", vm->m_canWatchFieldModification);
    PrintCapability("watch field access", vm->m_canWatchFieldAccess);
    PrintCapability("get bytecodes", vm->m_canGetBytecodes);
    PrintCapability("get synthetic attribute", vm->m_canGetSyntheticAttribute);
    PrintCapability("get owned monitor info", vm->m_canGetOwnedMonitorInfo);
    PrintCapability("get current contended monitor", vm->m_canGetCurrentContendedMonitor);
    PrintCapability("get monitor info", vm->m_canGetMonitorInfo);

    const int32_t detach = vm->JDispose();
    vm->Dispose();
    listener->StopListening();
    if (detach != JResult::SUCCESS) return Fail("detach", detach);
    return 0;
}
