/*
 * Fetches a unit's source text from a fake debuggee that records commands and sends prepared
 * replies. The fixture registers one unit, a test installs the answer to the source command, and
 * then the source is asked for as a host would. Counting the recorded commands tells a cached text
 * from a new fetch. A good reply is kept for later calls, whereas a failed one leaves the unit
 * ready to be asked about again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/source.h"
#include "zjdwp/types.h"

namespace zjdwp::test {
namespace {
constexpr uint64_t kUnitID = 0x0102030405060708;
const std::string kUnit = "L$Ruvano/PackageBody/APP/PKG_A;";
const std::string kSource = "PACKAGE BODY pkg_a IS\n  -- caf\xC3\xA9\nEND;\n";

// The reply as the debuggee sends it: a byte, the unit's ID, a text that is not wanted, then the source.
ByteBuilder SourceReply(const std::string& source) {
    return ByteBuilder().U8(0).RefTypeID(kUnitID).String("pkg_a.zpl").String(source);
}

class SourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        // Must come before the lookup: this form of `GetRefTypeByID` is given no signature, so the
        // debuggee has to be asked for it.
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit}});
        ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &unit), JResult::SUCCESS);
    }

    void Answer(const ByteBuilder& reply) {
        // The handler keeps its own copy of the bytes, because it runs after `reply` is gone.
        // Installing another answer for the same command replaces this one.
        fake.On(JKivExtension::CmdSet, JKivExtension::Cmd_SourceCode,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    size_t Sent() const { return fake.CountOf(JKivExtension::CmdSet, JKivExtension::Cmd_SourceCode); }
    // The source text as the host gets it; "<null>" for none.
    std::wstring SourceOf(int32_t expectedResult) {
        wchar_t* text = nullptr;
        // EXPECT, not ASSERT, since gtest's fatal checks cannot be used in a function that returns
        // a value. After a failure `text` is null, which `std::free` accepts.
        EXPECT_EQ(JKivExtension::SourceCode(unit, &text), expectedResult);
        const std::wstring copy = Text(text);
        std::free(text);
        return copy;
    }

    // Has to stay the first member: `fake` and `probe` are initialised from it in order of
    // declaration.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
    JReferenceType* unit = nullptr;
};

TEST_F(SourceTest, TheTextIsFetchedOnceAndHandedOutAsCopies) {
    Answer(SourceReply(kSource));
    wchar_t* first = nullptr;
    wchar_t* second = nullptr;
    ASSERT_EQ(JKivExtension::SourceCode(unit, &first), JResult::SUCCESS);
    ASSERT_EQ(JKivExtension::SourceCode(unit, &second), JResult::SUCCESS);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two pointers, not one shared text: each caller frees its own copy, and freeing the first
    // must not harm the second.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::wstring(first), L"PACKAGE BODY pkg_a IS\n  -- caf\u00e9\nEND;\n");
    EXPECT_EQ(std::wstring(second), std::wstring(first));
    std::free(first);
    std::free(second);

    ASSERT_EQ(Sent(), 1u);
    // The command carries the unit's ID and one zero byte, with nothing after them.
    ByteReader data(fake.Commands().back().data);
    EXPECT_EQ(data.RefTypeID(), kUnitID);
    EXPECT_EQ(data.U8(), 0);
    EXPECT_TRUE(data.AtEnd());
}

TEST_F(SourceTest, AnEmptySourceIsAnEmptyText) {
    // The two zeros are the lengths of the unwanted text and of the source. An empty source is a
    // success with an empty text, not a null one.
    Answer(ByteBuilder().U8(0).RefTypeID(kUnitID).I32(0).I32(0));
    EXPECT_EQ(SourceOf(JResult::SUCCESS), L"");
}

// A failed fetch is answered with no text and asked again at the next call: a broken reply must not look
// like a unit without source.
TEST_F(SourceTest, AFailedFetchIsAnsweredAndAskedAgain) {
    // The last case drops three bytes from this reply, so the source's announced length is more
    // than what follows it.
    const std::vector<uint8_t> whole = SourceReply(kSource).Bytes();
    struct Case {
        const char* name;
        bool refused;
        std::vector<uint8_t> reply;
        int32_t result;
    };
    const Case cases[] = {
        {"refused", true, {}, JDWPError::NOT_IMPLEMENTED},
        {"empty reply", false, {}, JDWPError::INTERNAL},
        {"cut in the ID", false, {0, 1, 2, 3}, JDWPError::INTERNAL},
        {"no source after the first text", false, ByteBuilder().U8(0).RefTypeID(kUnitID).String("x").Bytes(),
         JDWPError::INTERNAL},
        {"source cut short", false, std::vector<uint8_t>(whole.begin(), whole.end() - 3),
         JDWPError::INTERNAL},
    };
    // A unit of its own for each case, so that no case finds the text cached by another.
    std::vector<FakeType> units;
    // The IDs run from 0x900 to 0x904, one per case. All share one signature, so the ID alone
    // keeps them apart.
    for (uint64_t i = 0; i < std::size(cases); ++i) units.push_back({0x900 + i, JTypeTag::CLASS, kUnit});
    AnswerTypes(fake, units);
    for (uint64_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(0x900 + i), &unit), JResult::SUCCESS);
        if (c.refused) {
            fake.On(JKivExtension::CmdSet, JKivExtension::Cmd_SourceCode,
                    [](const RecordedCommand&) { return Answer::Error(JDWPError::NOT_IMPLEMENTED); });
        } else {
            Answer(ByteBuilder().Raw(c.reply));
        }
        // The count runs on over all cases, hence the comparison with its value before each. The
        // failed call adds one command and the first good one another; the last call is served
        // from the cache, which makes `before + 2`.
        const size_t before = Sent();
        EXPECT_EQ(SourceOf(c.result), L"<null>");
        EXPECT_EQ(Sent(), before + 1);

        Answer(SourceReply("BEGIN NULL; END;"));
        EXPECT_EQ(SourceOf(JResult::SUCCESS), L"BEGIN NULL; END;");
        EXPECT_EQ(SourceOf(JResult::SUCCESS), L"BEGIN NULL; END;");
        EXPECT_EQ(Sent(), before + 2);
    }
}

TEST_F(SourceTest, ALostConnectionIsNoUnitWithoutSource) {
    // The connection closes while the call is still waiting for its reply. The wait has to end
    // with VM_DEAD and no text.
    fake.On(JKivExtension::CmdSet, JKivExtension::Cmd_SourceCode, [this](const RecordedCommand&) {
        fake.Close();
        return Answer::None();
    });
    EXPECT_EQ(SourceOf(JDWPError::VM_DEAD), L"<null>");
}

TEST(SourceCode, NoUnitIsAnIllegalArgument) {
    // The pointer starts as its own address, so it is surely not null. The check below then proves
    // that the refused call cleared it.
    wchar_t* text = reinterpret_cast<wchar_t*>(&text);
    EXPECT_EQ(JKivExtension::SourceCode(nullptr, &text), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
}  // namespace zjdwp::test
