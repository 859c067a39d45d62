// The whole-debuggee commands and the thread mirrors against a real JVM: its threads by name, the fixture's
// units once loaded, suspend counts, stacks, strings and the end of the debuggee.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {
namespace {

using std::chrono::steady_clock;

const wchar_t kUnitSignature[] = L"L$Ruvano/Procedure/APP/CALC_TOTAL;";
const wchar_t kServerSignature[] = L"LZemloServer;";
// The fixture's session thread, started once the unit has run.
const wchar_t kSessionThread[] = L"ZemloSession-1";

// The debuggee's threads, each with its name; released with the object.
class Threads {
  public:
    explicit Threads(JVirtualMachine* vm) { result = vm->AllThreads(&m_list); }
    ~Threads() {
        if (!m_list) return;
        for (JThreadReference* thread : *m_list) thread->Dispose();
        delete m_list;
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        if (m_list)
            for (const JThreadReference* thread : *m_list) names.push_back(NameOf(*thread));
        return names;
    }
    const JThreadReference* Named(const wchar_t* name) const {
        if (m_list)
            for (const JThreadReference* thread : *m_list)
                if (NameOf(*thread) == name) return thread;
        return nullptr;
    }

    int32_t result = JResult::SUCCESS;

  private:
    JThreadReferenceList* m_list = nullptr;
};

std::vector<std::wstring> SignaturesOf(const JReferenceTypeList& types) {
    std::vector<std::wstring> signatures;
    for (const JReferenceType* type : types)
        signatures.push_back(type->m_signature ? type->m_signature : L"");
    return signatures;
}

bool Contains(const std::vector<std::wstring>& texts, const wchar_t* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class JvmVmCommands : public JvmTest {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
        // The JVM holds every thread from VM_START on, before the fixture's main class is loaded.
        ASSERT_TRUE(WaitForVmStart());
    }

    // Waits until the debuggee runs a thread of that name. Without class prepare events the test looks
    // again and again, within the bound.
    ::testing::AssertionResult WaitForThread(const wchar_t* name) {
        const auto deadline = steady_clock::now() + kJvmBound;
        do {
            Threads threads(m_vm);
            if (threads.result != JResult::SUCCESS)
                return ::testing::AssertionFailure() << "AllThreads answered " << threads.result;
            if (threads.Named(name)) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "no thread of that name within " << kJvmBound.count() << " s";
    }
};

TEST_F(JvmVmCommands, AllThreadsNamesTheJvmsThreadsAndSuspendCountsFollowTheVm) {
    Threads threads(m_vm);
    ASSERT_EQ(threads.result, JResult::SUCCESS);
    const std::vector<std::wstring> names = threads.Names();
    EXPECT_TRUE(Contains(names, L"main")) << testing::PrintToString(names);
    EXPECT_TRUE(Contains(names, L"Reference Handler")) << testing::PrintToString(names);
    EXPECT_TRUE(Contains(names, L"Signal Dispatcher")) << testing::PrintToString(names);
    EXPECT_FALSE(Contains(names, kSessionThread));

    const JThreadReference* main = threads.Named(L"main");
    ASSERT_NE(main, nullptr);
    int32_t status = -1;
    EXPECT_EQ(main->Status(&status), JResult::SUCCESS);
    EXPECT_GE(status, JThreadStatus::ZOMBIE);
    EXPECT_LE(status, JThreadStatus::WAIT);

    // suspend=y holds every thread once; suspending the whole VM adds one, resuming takes it back.
    int32_t count = -1;
    EXPECT_EQ(main->SuspendCount(&count), JResult::SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_vm->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(main->SuspendCount(&count), JResult::SUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_vm->Resume(), JResult::SUCCESS);
    EXPECT_EQ(main->SuspendCount(&count), JResult::SUCCESS);
    EXPECT_EQ(count, 1);

    // Mirrors of distinct threads carry distinct IDs.
    std::vector<uint32_t> ids;
    for (const std::wstring& name : names) {
        uint32_t id = 0;
        ASSERT_EQ(threads.Named(name.c_str())->ID(&id), JResult::SUCCESS);
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    DetachAndExpectCleanEnd();
}

TEST_F(JvmVmCommands, AllClassesListsTheFixturesUnitsOnceLoaded) {
    // Nothing of the fixture is loaded yet.
    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(m_vm->AllClasses(&units), JResult::SUCCESS);
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(Contains(SignaturesOf(*units), kUnitSignature));
    delete units;

    // Only main runs: it runs the unit and starts the session, which the agent holds at its start, as
    // the rest of the JVM is still suspended.
    {
        Threads threads(m_vm);
        const JThreadReference* main = threads.Named(L"main");
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->Resume(), JResult::SUCCESS);
    }
    ASSERT_TRUE(WaitForThread(kSessionThread));

    ASSERT_EQ(m_vm->AllClasses(&units), JResult::SUCCESS);
    ASSERT_NE(units, nullptr);
    std::unique_ptr<JReferenceTypeList> listed(units);
    const std::vector<std::wstring> signatures = SignaturesOf(*listed);
    EXPECT_TRUE(Contains(signatures, kUnitSignature)) << testing::PrintToString(signatures);
    // The JDK's classes and the server's own are no units.
    for (const std::wstring& signature : signatures) EXPECT_EQ(signature.rfind(L"L$", 0), 0u) << signature;
    EXPECT_FALSE(Contains(signatures, kServerSignature));

    // The unit's mirror is the registry's one: asking by signature finds the same.
    const auto unit = std::find_if(listed->begin(), listed->end(), [](const JReferenceType* type) {
        return type->m_signature && std::wstring(type->m_signature) == kUnitSignature;
    });
    ASSERT_NE(unit, listed->end());
    EXPECT_EQ((*unit)->TypeTag(), JTypeTag::CLASS);
    JReferenceTypeList* found = nullptr;
    ASSERT_EQ(m_vm->ClassesBySignature(kUnitSignature, &found), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> foundList(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0], *unit);
    wchar_t* name = nullptr;
    ASSERT_EQ((*unit)->TypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(std::wstring(name), L"APP.CALC_TOTAL");
    std::free(name);

    DetachAndExpectCleanEnd();
}

TEST_F(JvmVmCommands, FramesOfAThreadInTheServerWalkDownToMain) {
    Threads threads(m_vm);
    const JThreadReference* main = threads.Named(L"main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->Resume(), JResult::SUCCESS);
    ASSERT_TRUE(WaitForThread(kSessionThread));
    // main now waits for the session in Thread.join, deep in the JDK, with ZemloServer.main at the bottom.
    ASSERT_EQ(main->Suspend(), JResult::SUCCESS);

    int32_t count = 0;
    ASSERT_EQ(main->FrameCount(&count), JResult::SUCCESS);
    ASSERT_GE(count, 2);
    JStackFrameList* frames = nullptr;
    ASSERT_EQ(main->Frames(&frames), JResult::SUCCESS);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(static_cast<int32_t>(frames->size()), count);

    JReferenceTypeList* servers = nullptr;
    ASSERT_EQ(m_vm->ClassesBySignature(kServerSignature, &servers), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> serverList(servers);
    ASSERT_EQ(servers->size(), 1u);
    const JDWPLocation& bottom = (*frames)[frames->size() - 1]->LocationRecord();
    EXPECT_EQ(bottom.typeTag, JTypeTag::CLASS);
    EXPECT_TRUE(SameId(bottom.classID, (*servers)[0]->RefTypeID()));

    JStackFrame* top = nullptr;
    ASSERT_EQ(main->TopFrame(&top), JResult::SUCCESS);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(SameId(top->FrameID(), (*frames)[0]->FrameID()));
    EXPECT_EQ(top->LocationRecord().index, (*frames)[0]->LocationRecord().index);
    top->Dispose();
    for (JStackFrame* frame : *frames) {
        JThreadReference* thread = nullptr;
        ASSERT_EQ(frame->Thread(&thread), JResult::SUCCESS);
        EXPECT_EQ(NameOf(*thread), L"main");
        thread->Dispose();
        frame->Dispose();
    }
    delete frames;

    DetachAndExpectCleanEnd();
}

TEST_F(JvmVmCommands, CreateStringMakesAStringInTheJvm) {
    JStringReference* string = nullptr;
    ASSERT_EQ(m_vm->CreateString(L"Zemlo \u00e9t\u00e9", &string), JResult::SUCCESS);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->Tag(), JTag::STRING);
    EXPECT_FALSE(IsNullObject(*string));
    string->Dispose();

    DetachAndExpectCleanEnd();
}

TEST_F(JvmVmCommands, ExitEndsTheJvmWithItsCode) {
    EXPECT_EQ(m_vm->Exit(3), JResult::SUCCESS);
    ASSERT_NO_FATAL_FAILURE(ExpectExit(3));
    // The connection was given up: nothing more is sent.
    JThreadReferenceList* threads = nullptr;
    EXPECT_NE(m_vm->AllThreads(&threads), JResult::SUCCESS);
    EXPECT_EQ(threads, nullptr);
    DisposeVM();
}

}  // namespace
}  // namespace zjdwp::test
