// recipe_host CLASS LINE: a host built as the README tells a host developer to build one, from the public
// headers and the library alone (on Windows the import library of zjdwp.dll). It binds every static member
// of the interface to a reference, then listens, lets one debuggee connect, waits for the class CLASS to be
// prepared, stops at LINE, prints the frame's variables with their values and lets the debuggee run to its
// end. Everything it saw goes to standard output; exit code 0 when all of it held.
#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "static_members.h"

namespace {

// Bound for each event: the class loaded, the line reached, the end. The caller bounds the connecting.
constexpr int64_t kBoundMs = 60000;

using zjdwp::Owned;
using zjdwp::OwnedEventSet;
using zjdwp::OwnedList;

int Fail(const char* what, int32_t result) {
    const wchar_t* name = JProtocol::ResultName(result);
    std::fprintf(stderr, "recipe_host: %s failed: %ls (%d)\n", what, name ? name : L"an unknown code",
                 static_cast<int>(result));
    return 1;
}

std::wstring Take(wchar_t* text) {
    std::wstring taken = text ? text : L"";
    std::free(text);
    return taken;
}

// The first event of one of the kinds in the set, or null.
JEvent* FindEvent(JEventSet& set, const std::vector<uint8_t>& kinds) {
    JEventIterator* iterator = nullptr;
    if (set.EventIterator(&iterator) != JResult::SUCCESS) return nullptr;
    JEvent* event = nullptr;
    JEvent* found = nullptr;
    while (!found && iterator->NextEvent(&event) == JResult::SUCCESS)
        for (const uint8_t& kind : kinds)
            if (event->EventKind() == kind) found = event;
    iterator->Dispose();
    return found;
}

class Session {
  public:
    explicit Session(JVirtualMachine* vm) : m_vm(vm) {}
    ~Session() { m_vm->Dispose(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets until one holds an event of one of the kinds; those before it are resumed. Null, with what
    // happened on standard error, when none comes within the bound.
    OwnedEventSet Await(const std::vector<uint8_t>& kinds, JEvent** event) {
        for (;;) {
            JEventSet* taken = nullptr;
            if (int32_t result = m_vm->m_eventQueue->Remove(kBoundMs, &taken)) {
                Fail("waiting for an event", result);
                return nullptr;
            }
            OwnedEventSet set(taken);
            if ((*event = FindEvent(*set, kinds))) return set;
            set->Resume();
        }
    }

    // Connects the class-prepare request before the debuggee runs, then waits for the class.
    int StopAtLine(const wchar_t* className, int32_t line) {
        JEvent* started = nullptr;
        OwnedEventSet held = Await({JEventKind::VM_START}, &started);
        if (!held) return 1;
        JEventRequestManager* requests = m_vm->m_eventRequestManager;
        JClassPrepareRequest* prepare = nullptr;
        if (int32_t result = requests->CreateClassPrepareRequest(&prepare))
            return Fail("class prepare", result);
        prepare->AddClassFilter(className);
        if (int32_t result = prepare->Enable()) return Fail("class prepare", result);
        if (int32_t result = held->Resume()) return Fail("resume", result);

        JEvent* prepared = nullptr;
        held = Await({JEventKind::CLASS_PREPARE}, &prepared);
        if (!held) return 1;
        JReferenceType* type = nullptr;
        if (int32_t result = static_cast<JClassPrepareEvent*>(prepared)->ReferenceType(&type))
            return Fail("the prepared class", result);
        requests->DeleteEventRequest(prepare);
        JLocation* at = nullptr;
        if (int32_t result = type->LocationsOfLine(line, &at)) return Fail("the line's location", result);
        Owned<JLocation> location(at);
        JBreakpointRequest* breakpoint = nullptr;
        if (int32_t result = requests->CreateBreakpointRequest(location.get(), &breakpoint))
            return Fail("breakpoint", result);
        if (int32_t result = breakpoint->Enable()) return Fail("breakpoint", result);
        if (int32_t result = held->Resume()) return Fail("resume", result);

        JEvent* hit = nullptr;
        held = Await({JEventKind::BREAKPOINT}, &hit);
        if (!held) return 1;
        if (int result = ShowStop(*static_cast<JBreakpointEvent*>(hit))) return result;
        requests->DeleteEventRequest(breakpoint);
        if (int32_t result = held->Resume()) return Fail("resume", result);
        return 0;
    }

    // The debuggee runs to its end: its death, or the connection closing.
    int AwaitEnd() {
        JEvent* end = nullptr;
        if (!Await({JEventKind::VM_DEATH, JEventKind::VM_DISCONNECTED}, &end)) return 1;
        std::printf("the debuggee ended\n");
        return 0;
    }

  private:
    int ShowStop(JBreakpointEvent& hit) {
        JLocation* at = nullptr;
        if (int32_t result = hit.Location(&at)) return Fail("the stop's location", result);
        Owned<JLocation> location(at);
        wchar_t* unit = nullptr;
        JMethod* method = nullptr;
        int32_t line = -1;
        location->LocationString(&unit);
        location->Method(&method);
        location->LineNumber(&line);
        std::printf("stopped in %ls.%ls at line %d\n", Take(unit).c_str(), method ? method->m_name : L"?",
                    static_cast<int>(line));

        JThreadReference* thread = nullptr;
        if (int32_t result = hit.Thread(&thread)) return Fail("the stop's thread", result);
        Owned<JThreadReference> owner(thread);
        JStackFrame* top = nullptr;
        if (int32_t result = thread->TopFrame(&top)) return Fail("the top frame", result);
        Owned<JStackFrame> frame(top);
        JLocalVariableList* visible = nullptr;
        if (int32_t result = frame->VisibleVariables(&visible)) return Fail("the visible variables", result);
        zjdwp::BorrowedList<JLocalVariable> variables(visible);
        JValueList* read = nullptr;
        if (int32_t result = frame->GetValues(variables.get(), &read)) return Fail("the values", result);
        OwnedList<JValue> values(read);
        for (size_t i = 0; i < variables->size(); ++i)
            std::printf("  %ls %ls\n", (*variables)[i]->m_name, Describe((*values)[i]).c_str());
        return 0;
    }

    // "VARCHAR2(30) = "Widget"", "= 3" for a primitive.
    static std::wstring Describe(JValue* value) {
        wchar_t* text = nullptr;
        if (auto* zemlo = dynamic_cast<JZemloValue*>(value)) {
            wchar_t* type = nullptr;
            zemlo->ValueTypeName(&type);
            const int32_t result = zemlo->GetValue(&text);
            const std::wstring shown = result == JResult::VALUE_NOT_INITIALIZED ? JValue::Null : Take(text);
            return Take(type) + L" = " + shown;
        }
        if (auto* primitive = dynamic_cast<JPrimitiveValue*>(value)) {
            primitive->Text(&text);
            return L"= " + Take(text);
        }
        return L"= an object";
    }

    JVirtualMachine* m_vm;
};

int Run(const wchar_t* className, int32_t line) {
    int bound = 0;
    const std::vector<std::string> failures = BindStaticMembers(&bound);
    for (const std::string& failure : failures) std::printf("%s\n", failure.c_str());
    std::printf("%d static members bound by reference, %zu of them amiss\n", bound, failures.size());
    std::fflush(stdout);

    JVirtualMachineManager* manager = nullptr;
    if (int32_t result = JBootstrap::VirtualMachineManager(&manager)) return Fail("start-up", result);
    JListeningConnector* listener = (*manager->m_listeningConnectors)[0];
    uint16_t port = 0;
    if (int32_t result = listener->StartListening(L"127.0.0.1", 0, &port)) return Fail("listen", result);
    std::printf("listening on 127.0.0.1 port %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    JVirtualMachine* vm = nullptr;
    const int32_t accepted = listener->Accept(0, 0, &vm);
    listener->StopListening();
    if (accepted != JResult::SUCCESS) return Fail("accept", accepted);
    Session session(vm);
    if (int32_t result = vm->InitVM()) return Fail("start-up exchange", result);
    std::printf("connected to %ls\n", vm->m_vmName ? vm->m_vmName : L"?");
    std::fflush(stdout);
    int status = session.StopAtLine(className, line);
    if (status == 0) status = session.AwaitEnd();
    std::fflush(stdout);
    return failures.empty() ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: recipe_host CLASS LINE\n");
        return 2;
    }
    const std::string name = argv[1];
    return Run(std::wstring(name.begin(), name.end()).c_str(), std::atoi(argv[2]));
}
