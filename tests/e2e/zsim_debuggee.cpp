/*
 * Runs zsim as a child process, joins it to the library as a virtual machine, and supplies the
 * waits the end-to-end tests are built from. StartZsim takes one of two wirings, each leaving the
 * machine in m_vm and the child in m_zsim, then initializes the machine and consumes VM_START. The
 * event waits build on one another: TakeEventSet takes whatever comes next, AwaitEventSet resumes
 * sets until the wanted kind appears, and AwaitUnit does that for a class-prepare request.
 * DetachAndWait and WaitForEnd finish a run, and TearDown releases what a test left behind.
 */
#include "tests/e2e/zsim_debuggee.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "tests/support/free_port.h"

namespace zjdwp::test {
namespace {

using std::chrono::milliseconds;

// This build's zsim, or the one ZJDWP_ZSIM names: scripts/windows.sh names zsim.exe under Wine.
std::string ZsimProgram() {
    const char* named = std::getenv("ZJDWP_ZSIM");
    // An empty ZJDWP_ZSIM counts as unset.
    return named && *named ? named : ZSIM_PROGRAM;
}

std::string ModelFile(const std::string& text) {
    static int counter = 0;
    // The process id keeps apart test processes sharing the temporary directory, and the counter
    // keeps apart the models of one process.
    const std::string path = ::testing::TempDir() + "zsim_model_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++counter) + ".zem";
    // The unnamed stream is destroyed at the end of this statement, so the text is written out and
    // the file closed before zsim gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

void ZsimTest::TearDown() {
    // Null after DetachAndWait, or when starting failed early; the check keeps a machine from
    // being disposed of twice.
    if (m_vm) {
        m_vm->Dispose();
        m_vm = nullptr;
    }
    m_zsim.reset();  // killed if it still runs
    if (!m_modelFile.empty()) std::remove(m_modelFile.c_str());
}

std::vector<std::string> ZsimTest::Arguments(const ZsimOptions& options, const std::string& where) {
    std::vector<std::string> argv = {ZsimProgram(),
                                     options.attach ? "--listen" : "--connect",
                                     where,
                                     "--id-size",
                                     std::to_string(options.idSize),
                                     "--sessions",
                                     std::to_string(options.sessions)};
    if (!options.model.empty()) {
        // Kept in the member so that TearDown can delete the file once zsim is gone.
        m_modelFile = ModelFile(options.model);
        argv.insert(argv.end(), {"--model", m_modelFile});
    }
    return argv;
}

void ZsimTest::StartZsim(const ZsimOptions& options) {
    if (options.attach) {
        // A fatal assertion returns only from the function it stands in; the wrapper makes a
        // failure inside the helper end this function too.
        ASSERT_NO_FATAL_FAILURE(Attach(options));
    } else {
        ASSERT_NO_FATAL_FAILURE(Connect(options));
    }
    ASSERT_NE(m_vm, nullptr);
    ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
    ASSERT_NE(AwaitEventSet(JEventKind::VM_START), nullptr);
}

void ZsimTest::Connect(const ZsimOptions& options) {
    JVirtualMachineManager* manager = nullptr;
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    JListeningConnector* connector = (*manager->m_listeningConnectors)[0];
    uint16_t port = 0;
    // Listening starts before zsim does, so its connection finds an open port. Port 0 leaves the
    // choice to the system, and the port in use is read from the connector below.
    ASSERT_EQ(connector->StartListening(L"127.0.0.1", 0, &port), JResult::SUCCESS);
    std::string error;
    m_zsim = platform::Process::Start(Arguments(options, "127.0.0.1:" + std::to_string(connector->m_port)),
                                      &error);
    ASSERT_NE(m_zsim, nullptr) << error;
    // Accept blocks, so it runs on its own thread, where the wait for it can be bounded.
    auto accepted = std::async(std::launch::async, [connector] {
        JVirtualMachine* vm = nullptr;
        const int32_t result = connector->Accept(0, 0, &vm);
        return std::make_pair(result, vm);
    });
    if (accepted.wait_for(kZsimBound) != std::future_status::ready) {
        m_zsim->Kill();
        connector->StopListening();  // ends the Accept
        accepted.wait();
        FAIL() << "zsim did not connect within " << kZsimBound.count() << " s";
    }
    const auto [result, vm] = accepted.get();
    // Stored before the result is checked, so that TearDown disposes of the machine even if the
    // assertion returns.
    m_vm = vm;
    ASSERT_EQ(result, JResult::SUCCESS);
}

void ZsimTest::Attach(const ZsimOptions& options) {
    JVirtualMachineManager* manager = nullptr;
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    JAttachingConnector* connector = (*manager->m_attachingConnectors)[0];
    // Here zsim listens, so the port must be known before it starts; 0 means none was found.
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    std::string error;
    m_zsim = platform::Process::Start(Arguments(options, std::to_string(port)), &error);
    ASSERT_NE(m_zsim, nullptr) << error;
    const int64_t bound = std::chrono::duration_cast<milliseconds>(kZsimBound).count();
    ASSERT_EQ(connector->Attach(L"127.0.0.1", port, bound, bound, &m_vm), JResult::SUCCESS);
}

EventSetPtr ZsimTest::TakeEventSet() {
    return WaitForSet(m_vm, kZsimBound);
}

EventSetPtr ZsimTest::AwaitEventSet(uint8_t kind) {
    // The bound applies to each set taken, not to the whole wait.
    for (;;) {
        EventSetPtr set = TakeEventSet();
        if (!set) return nullptr;
        JEventIterator* iterator = nullptr;
        if (set->EventIterator(&iterator) != JResult::SUCCESS) return nullptr;
        JEvent* event = nullptr;
        // A set may hold several events; one of the wanted kind is enough.
        bool found = false;
        while (!found && iterator->NextEvent(&event) == JResult::SUCCESS) found = event->EventKind() == kind;
        iterator->Dispose();
        if (found) return set;
        // Without this, a skipped set that suspended threads would keep them stopped, and the
        // awaited event might never come.
        set->Resume();
    }
}

JReferenceType* ZsimTest::AwaitUnit(const wchar_t* name, EventSetPtr* held) {
    JClassPrepareRequest* request = nullptr;
    EXPECT_EQ(m_vm->m_eventRequestManager->CreateClassPrepareRequest(&request), JResult::SUCCESS);
    EXPECT_EQ(request->AddClassFilter(name), JResult::SUCCESS);
    EXPECT_EQ(request->Enable(), JResult::SUCCESS);
    // The request is enabled before anything resumes, so a unit loaded straight away is still
    // caught. With no set held, as just after StartZsim, the whole machine is resumed.
    EXPECT_EQ(*held ? (*held)->Resume() : m_vm->Resume(), JResult::SUCCESS);
    held->reset();
    *held = AwaitEventSet(JEventKind::CLASS_PREPARE);
    if (!*held) return nullptr;
    JReferenceType* type = nullptr;
    if (auto* prepared = FindEvent<JClassPrepareEvent>(**held)) prepared->ReferenceType(&type);
    // Deleted so that later tests of the same run are not stopped by this request again; the set
    // in *held stays held.
    m_vm->m_eventRequestManager->DeleteEventRequest(request);
    return type;
}

int ZsimTest::DetachAndWait() {
    EXPECT_EQ(m_vm->JDispose(), JResult::SUCCESS);
    m_vm->Dispose();
    // Cleared so that TearDown leaves the disposed machine alone.
    m_vm = nullptr;
    return WaitForEnd();
}

int ZsimTest::WaitForEnd() {
    const auto status = m_zsim->WaitFor(kZsimBound);
    // Running past the bound and ending by a signal both give -1, so neither passes for an exit
    // code of 0.
    if (!status || status->signalled) return -1;
    return status->code;
}

}  // namespace zjdwp::test
