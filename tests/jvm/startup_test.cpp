// The start-up exchange with a real JVM, and the end of the connection: detached, or lost with the JVM.
#include <optional>
#include <string>
#include <vector>

#include "core/transport.h"
#include "tests/jvm/jvm_debuggee.h"

namespace zjdwp::test {
namespace {

using JvmStartup = JvmTest;

bool Contains(const std::wstring& text, const wchar_t* part) {
    return text.find(part) != std::wstring::npos;
}

TEST_F(JvmStartup, AnnouncesTheJdksIdSizesVersionAndCapabilities) {
    ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);

    const IdSizes& sizes = Transport::Of(*m_vm).link->idSizes;
    EXPECT_TRUE(sizes.known);
    EXPECT_EQ(sizes.field, 8);
    EXPECT_EQ(sizes.method, 8);
    EXPECT_EQ(sizes.object, 8);
    EXPECT_EQ(sizes.refType, 8);
    EXPECT_EQ(sizes.frame, 8);
    int32_t field = 0, method = 0, object = 0, refType = 0, frame = 0;
    m_vm->AnnouncedIDSizes(&field, &method, &object, &refType, &frame);
    EXPECT_EQ((std::vector<int32_t>{field, method, object, refType, frame}), std::vector<int32_t>(5, 8));

    ASSERT_NE(m_vm->m_vmName, nullptr);
    ASSERT_NE(m_vm->m_vmVersion, nullptr);
    ASSERT_NE(m_vm->m_description, nullptr);
    const std::wstring name = m_vm->m_vmName;
    const std::wstring version = m_vm->m_vmVersion;
    const std::wstring description = m_vm->m_description;
    EXPECT_TRUE(Contains(name, L"OpenJDK") || Contains(name, L"Java")) << name;
    // The version is java.version, the one `java -version` prints: it starts with the major release.
    const std::wstring major = std::to_wstring(ZJDWP_JVM_MAJOR);
    EXPECT_TRUE(version == major || version.rfind(major + L".", 0) == 0) << version;
    // The agent's description names the protocol and repeats the other two texts, which catches them read
    // out of order.
    EXPECT_TRUE(Contains(description, L"Java Debug Wire Protocol")) << description;
    EXPECT_TRUE(Contains(description, version.c_str())) << description;
    EXPECT_TRUE(Contains(description, name.c_str())) << description;

    // A HotSpot agent offers all seven.
    EXPECT_TRUE(m_vm->m_canWatchFieldModification);
    EXPECT_TRUE(m_vm->m_canWatchFieldAccess);
    EXPECT_TRUE(m_vm->m_canGetBytecodes);
    EXPECT_TRUE(m_vm->m_canGetSyntheticAttribute);
    EXPECT_TRUE(m_vm->m_canGetOwnedMonitorInfo);
    EXPECT_TRUE(m_vm->m_canGetCurrentContendedMonitor);
    EXPECT_TRUE(m_vm->m_canGetMonitorInfo);

    // Detaching resumes the JVM, suspended since the handshake: the server runs its unit and ends well.
    ASSERT_TRUE(WaitForVmStart());
    DetachAndExpectCleanEnd();
}

TEST_F(JvmStartup, KilledJvmBecomesOneDisconnectEvent) {
    ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);

    m_debuggee->Kill();
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signalled);

    EventSetPtr set = WaitForSetOf(JEventKind::VM_DISCONNECTED);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
    JEventIterator* iterator = nullptr;
    ASSERT_EQ(set->EventIterator(&iterator), JResult::SUCCESS);
    JEvent* event = nullptr;
    ASSERT_EQ(iterator->NextEvent(&event), JResult::SUCCESS);
    EXPECT_EQ(event->EventKind(), JEventKind::VM_DISCONNECTED);
    EXPECT_EQ(event->RequestID(), 0);
    EXPECT_EQ(iterator->NextEvent(&event), JDWPError::NOT_FOUND);
    EXPECT_EQ(event, nullptr);
    iterator->Dispose();
    set.reset();

    // The connection is lost: a command fails at once instead of waiting for a reply that cannot come.
    EXPECT_NE(m_vm->JDispose(), JResult::SUCCESS);
    DisposeVM();
}

}  // namespace
}  // namespace zjdwp::test
