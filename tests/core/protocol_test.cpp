#include <gtest/gtest.h>

#include "zjdwp/zjdwp.h"

namespace {

// The names come from the same rows as the constants (a row with a number used twice in its table would not
// compile: the names are switch cases).
TEST(Protocol, NamesOfResultsEventsCommandsAndTags) {
    struct Row {
        const wchar_t* name;
        const wchar_t* expected;
    };
    const Row rows[] = {
        {JProtocol::ResultName(JResult::SUCCESS), L"SUCCESS"},
        {JProtocol::ResultName(JDWPError::INVALID_SLOT), L"INVALID_SLOT"},
        {JProtocol::ResultName(JDWPError::JDUPLICATE), L"DUPLICATE"},
        {JProtocol::ResultName(JResult::TRANSPORT_ERROR), L"TRANSPORT_ERROR"},
        {JProtocol::ResultName(JDWPError::INVALID_COUNT), L"INVALID_COUNT"},
        {JProtocol::EventKindName(JEventKind::BREAKPOINT), L"BREAKPOINT"},
        {JProtocol::EventKindName(JEventKind::VM_DISCONNECTED), L"VM_DISCONNECTED"},
        {JProtocol::CommandSetName(JKivExtension::CmdSet), L"Kiv"},
        {JProtocol::CommandName(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses), L"AllClasses"},
        {JProtocol::CommandName(JEventSet::CmdSet, JEventSet::Cmd_Composite), L"Composite"},
        {JProtocol::CommandName(JKivExtension::CmdSet, JKivExtension::Cmd_SourceCode), L"SourceCode"},
        {JProtocol::TagName(JTag::OBJECT), L"OBJECT"},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.name, nullptr) << row.expected;
        EXPECT_STREQ(row.name, row.expected);
    }
}

TEST(Protocol, NumbersWithoutARowHaveNoName) {
    EXPECT_EQ(JProtocol::ResultName(1), nullptr);
    EXPECT_EQ(JProtocol::EventKindName(0), nullptr);
    EXPECT_EQ(JProtocol::CommandSetName(7), nullptr);
    EXPECT_EQ(JProtocol::CommandName(JVirtualMachine::CmdSet, 0), nullptr);
    EXPECT_EQ(JProtocol::CommandName(JField::CmdSet, 1), nullptr);
    EXPECT_EQ(JProtocol::TagName('x'), nullptr);
}

// ObjectReference leaves command 4 unused: the commands after it are JDWP's 5 to 9.
TEST(Protocol, ObjectReferenceCommandsAreJdwps) {
    EXPECT_EQ(JObjectReference::Cmd_MonitorInfo, 5);
    EXPECT_EQ(JObjectReference::Cmd_InvokeMethod, 6);
    EXPECT_EQ(JObjectReference::Cmd_IsCollected, 9);
    EXPECT_EQ(JProtocol::CommandName(JObjectReference::CmdSet, 4), nullptr);
}

}  // namespace
