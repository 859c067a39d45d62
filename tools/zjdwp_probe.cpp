// zjdwp-probe [--units] ADDRESS PORT: listens, accepts one debuggee, runs the start-up exchange and prints
// what the debuggee announced and its threads (and, when asked, its Zemlo units), then lets it go.
#include <zjdwp/zjdwp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives 2 for a wrong command line, which main returns as the exit code; failures at run time give
// 1 through Fail.
int Usage() {
    std::fprintf(
        stderr,
        "usage: zjdwp-probe [--units] ADDRESS PORT\n"
        "  Listens on the numeric ADDRESS and PORT (0: any free port), accepts one debuggee, prints\n"
        "  its name, versions, ID sizes, capabilities and threads (name and status), and detaches.\n"
        "  --units  also lists the Zemlo units the debuggee has loaded.\n"
        "  Try: java -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:PORT,suspend=y ...\n");
    return 2;
}

// Codes without a case of their own share the word "error", which is why Fail prints the number as
// well.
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

// Writes to stderr, so the report on stdout stays free of messages. It returns 1 so that main can
// report and leave in one statement.
int Fail(const char* what, int32_t result) {
    std::fprintf(stderr, "zjdwp-probe: %s: %s (%d)\n", what, Describe(result), static_cast<int>(result));
    return 1;
}

void PrintText(const char* label, const wchar_t* text) {
    // The label column is 14 wide plus a blank. The "ID sizes" line in main is spaced by hand to
    // the same 15 characters, so change both together.
    std::printf("%-14s %ls\n", label, text ? text : L"");
}

void PrintCapability(const char* name, bool value) {
    // The longest label in use, "get current contended monitor", has 29 characters and just fits
    // the column of 30.
    std::printf("  %-30s %s\n", name, value ? "yes" : "no");
}

const char* StatusName(int32_t status) {
    switch (status) {
        case JThreadStatus::ZOMBIE:
            return "zombie";
        case JThreadStatus::RUNNING:
            return "running";
        case JThreadStatus::SLEEPING:
            return "sleeping";
        case JThreadStatus::MONITOR:
            return "waiting for a monitor";
        case JThreadStatus::WAIT:
            return "waiting";
        default:
            return "unknown";
    }
}

// Prints one line per thread; false when the threads cannot be listed.
bool PrintThreads(JVirtualMachine* vm) {
    JThreadReferenceList* threads = nullptr;
    if (int32_t result = vm->AllThreads(&threads)) {
        Fail("threads", result);
        return false;
    }
    std::printf("threads (%zu)\n", threads->size());
    for (JThreadReference* thread : *threads) {
        // Starting from null lets the free below run whether or not the name was read. A thread
        // that fails to answer still gets its line, with "?" in place of what is lacking, and does
        // not make the result false.
        wchar_t* name = nullptr;
        int32_t status = -1;
        const int32_t named = thread->Name(&name);
        const int32_t asked = thread->Status(&status);
        std::printf("  %-30ls %s\n", named == JResult::SUCCESS && name ? name : L"?",
                    asked == JResult::SUCCESS ? StatusName(status) : "?");
        std::free(name);
        // Unlike the units in PrintUnits, each thread mirror is given back here before its list is
        // deleted.
        thread->Dispose();
    }
    delete threads;
    return true;
}

// Prints each unit's display name and signature; false when the units cannot be listed.
bool PrintUnits(JVirtualMachine* vm) {
    JReferenceTypeList* units = nullptr;
    if (int32_t result = vm->AllClasses(&units)) {
        Fail("units", result);
        return false;
    }
    std::printf("units (%zu)\n", units->size());
    for (JReferenceType* unit : *units) {
        wchar_t* name = nullptr;
        unit->TypeName(&name);
        std::printf("  %-30ls %ls\n", name ? name : L"?", unit->m_signature ? unit->m_signature : L"");
        std::free(name);
    }
    delete units;  // the units stay with the virtual machine
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool listUnits = false;
    // The option counts only as the first argument. Put last, it makes three arguments and leads
    // to the usage text.
    if (!arguments.empty() && arguments.front() == "--units") {
        listUnits = true;
        arguments.erase(arguments.begin());
    }
    if (arguments.size() != 2) return Usage();
    const char* portText = arguments[1].c_str();
    char* end = nullptr;
    const unsigned long port = std::strtoul(portText, &end, 10);
    // An empty text must be tested by itself, because strtoul then leaves end at the terminator as
    // if all had been read. "80x" fails on the rest, and a number too big for strtoul comes back
    // as its maximum and fails the range. What passes fits the uint16_t cast below.
    if (*portText == '\0' || *end != '\0' || port > 65535) return Usage();
    const std::string address = arguments[0];
    // Widens byte by byte without decoding UTF-8, which is enough for a numeric address.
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
    // Prints the port really bound, since with port 0 the caller has no other way to learn it.
    std::printf("listening on %ls port %u\n", listener->m_address, static_cast<unsigned>(bound));
    // Accept waits for the debuggee, and stdout into a pipe or file is usually buffered. Without
    // the flush, a script waiting for the port number might not see it in time to start the
    // debuggee.
    std::fflush(stdout);

    JVirtualMachine* vm = nullptr;
    if (int32_t result = listener->Accept(0, 0, &vm)) {
        std::fprintf(stderr, "zjdwp-probe: the debuggee's handshake was refused or the connection failed\n");
        return Fail("accept", result);
    }
    // Must succeed before the fields below are printed. After a failure the machine is disposed of
    // without the JDispose that ends a normal run.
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
    bool listed = PrintThreads(vm);
    // PrintUnits stands on the left of && so that it runs even when the threads could not be
    // listed; the other way round it would be skipped.
    if (listUnits) listed = PrintUnits(vm) && listed;
    // Sends the report out before the detach, so that a detach error on stderr does not overtake
    // it.
    std::fflush(stdout);

    // The result is kept and looked at only after the clean-up, so a failed detach still disposes
    // of the machine and stops the listener.
    const int32_t detach = vm->JDispose();
    vm->Dispose();
    listener->StopListening();
    if (detach != JResult::SUCCESS) return Fail("detach", detach);
    // A failed listing shows in the exit code even though the rest of the report was printed and
    // the detach went well.
    return listed ? 0 : 1;
}
