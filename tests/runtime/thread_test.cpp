/*
 * Drives a thread mirror against a scripted debuggee and checks both directions of the traffic:
 * the bytes a call sends and what the caller's variable holds afterwards. A test scripts the
 * answer to a command, makes the call, then compares the result code, the answer and, where it
 * matters, the recorded commands. The script has to be in place before the call, and scripting the
 * same command again replaces the earlier answer, so one test can walk through several replies.
 * Connection and mirror are shared by the steps of one test, while gtest builds a new fixture for
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "zjdwp/constants.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/threads.h"

namespace zjdwp::test {
namespace {

// Object IDs of 4 bytes and frame IDs of 2, so that every width is the announced one and not 8.
const test::IdSizes kSizes{8, 8, 4, 8, 2};
// Fills the four announced bytes exactly, with a different value in each, so swapped or dropped
// bytes show.
constexpr uint64_t kThreadID = 0x0A0B0C0D;

class ThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        // The mirror needs the VM, so the assertion comes first: after a fatal failure in SetUp,
        // gtest skips the test body.
        thread.reset(new JThreadReference(connected.vm, Id(kThreadID, kSizes.object)));
    }

    void Answer(uint8_t command, const ByteBuilder& reply) {
        // The bytes are captured by value because the handler runs later, when a temporary reply
        // is gone. Before "::" only types and namespaces are looked up, so Answer::Ok means the
        // type and not this method.
        fake.On(JThreadReference::CmdSet, command,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    void Refuse(uint8_t command, int16_t error) {
        fake.On(JThreadReference::CmdSet, command,
                [error](const RecordedCommand&) { return Answer::Error(error); });
    }
    // The debuggee goes away instead of answering.
    void Vanish(uint8_t command) {
        fake.On(JThreadReference::CmdSet, command, [this](const RecordedCommand&) {
            // The close happens while the command is being handled, so the request has gone out
            // and its reply can no longer come.
            fake.Close();
            return Answer::None();
        });
    }
    ByteBuilder Reply() const { return ByteBuilder(kSizes); }
    // Keeps the commands of the thread set in the order recorded. Traffic of other command sets
    // cannot disturb the counts that the tests make.
    std::vector<RecordedCommand> Sent() const {
        std::vector<RecordedCommand> sent;
        for (const RecordedCommand& command : fake.Commands())
            if (command.commandSet == JThreadReference::CmdSet) sent.push_back(command);
        return sent;
    }

    // The order matters: fake refers into connected, and the mirror points at its VM. Members are
    // destroyed in reverse, so the mirror goes before the connection.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    ThreadPtr thread;
};

TEST(ThreadID, IsTheSignificantBytesAsANumber) {
    struct Case {
        int32_t objectSize;
        std::vector<uint8_t> id;
        uint32_t expected;
    };
    // The announced width says how many of the leading bytes count, read with the high byte first.
    // At width 2, {0x01, 0x2A, ...} is 0x012A, or 298, and the nines are ignored. At width 8,
    // 0x000000010000002A keeps only its low 32 bits, 0x2A, or 42.
    const Case cases[] = {
        {8, {0, 0, 0, 1, 0, 0, 0, 0x2A}, 42},  // the high word does not fit and is dropped
        {8, {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {4, {0, 0, 0, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF}, 42},  // bytes past the width are not the ID's
        {2, {0x01, 0x2A, 9, 9, 9, 9, 9, 9}, 0x012A},
        {4, {0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, 0xFFFFFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectSize);
        test::IdSizes sizes;
        sizes.object = c.objectSize;
        // The ID width belongs to the connection, so each case needs one of its own.
        ConnectedVM connected(sizes);
        ASSERT_NE(connected.vm, nullptr);
        // The mirror gets a bare pointer without a length. Each case therefore supplies eight
        // bytes, even where the width is 2 or 4.
        ThreadPtr thread(new JThreadReference(connected.vm, c.id.data()));
        uint32_t id = 0;
        EXPECT_EQ(thread->ID(&id), JResult::SUCCESS);
        EXPECT_EQ(id, c.expected);
    }
}

// --- What goes over the wire ---

TEST_F(ThreadTest, EveryCommandSendsTheThreadIDAtObjectWidth) {
    struct Case {
        const char* name;
        uint8_t command;
        // Wraps the method together with its out parameter, so that methods of different
        // signatures fit one table.
        std::function<int32_t(const JThreadReference&)> call;
    };
    const Case cases[] = {
        {"Name", JThreadReference::Cmd_Name,
         [](const JThreadReference& t) {
             // The refusal scripted below leaves this null, and free does nothing with null. After
             // a success the text would be the caller's to free.
             wchar_t* name = nullptr;
             const int32_t result = t.Name(&name);
             std::free(name);
             return result;
         }},
        {"Status", JThreadReference::Cmd_Status,
         [](const JThreadReference& t) {
             int32_t status = 0;
             return t.Status(&status);
         }},
        {"SuspendCount", JThreadReference::Cmd_SuspendCount,
         [](const JThreadReference& t) {
             int32_t count = 0;
             return t.SuspendCount(&count);
         }},
        {"FrameCount", JThreadReference::Cmd_FrameCount,
         [](const JThreadReference& t) {
             int32_t count = 0;
             return t.FrameCount(&count);
         }},
        {"Suspend", JThreadReference::Cmd_Suspend, [](const JThreadReference& t) { return t.Suspend(); }},
        {"Resume", JThreadReference::Cmd_Resume, [](const JThreadReference& t) { return t.Resume(); }},
        {"Interrupt", JThreadReference::Cmd_Interrupt,
         [](const JThreadReference& t) { return t.Interrupt(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the request is of interest here, and an error suits all the commands alike: no
        // reply body has to be made up for each.
        Refuse(c.command, JDWPError::INVALID_THREAD);
        // Commands pile up over the cases, so the check is for growth by exactly one.
        const size_t before = Sent().size();
        EXPECT_EQ(c.call(*thread), JDWPError::INVALID_THREAD);
        const std::vector<RecordedCommand> sent = Sent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().command, c.command);
        // ObjectID takes four bytes at these sizes. An ID sent at eight would leave four over, and
        // AtEnd would fail.
        ByteReader data(sent.back().data, kSizes);
        EXPECT_EQ(data.ObjectID(), kThreadID);
        EXPECT_TRUE(data.AtEnd());
    }
}

TEST_F(ThreadTest, FramesAndTopFrameAskForTheWholeStack) {
    // A count of zero is enough for both calls to succeed, and it leaves no frames to dispose of:
    // one list is empty and the top frame stays null.
    Answer(JThreadReference::Cmd_Frames, Reply().I32(0));
    JStackFrameList* frames = nullptr;
    ASSERT_EQ(thread->Frames(&frames), JResult::SUCCESS);
    delete frames;
    JStackFrame* top = nullptr;
    ASSERT_EQ(thread->TopFrame(&top), JResult::SUCCESS);
    const std::vector<RecordedCommand> sent = Sent();
    // Two calls make two commands: the top frame is not taken from the list fetched just before.
    ASSERT_EQ(sent.size(), 2u);
    for (const RecordedCommand& command : sent) {
        EXPECT_EQ(command.command, JThreadReference::Cmd_Frames);
        ByteReader data(command.data, kSizes);
        EXPECT_EQ(data.ObjectID(), kThreadID);
        EXPECT_EQ(data.I32(), 0);   // from the top
        EXPECT_EQ(data.I32(), -1);  // every frame
        EXPECT_TRUE(data.AtEnd());
    }
}

// --- Answers ---

TEST_F(ThreadTest, AnswersAreReadFromTheReply) {
    // The name travels as UTF-8. The bytes C3 A9 hold the bits 00011 and 101001, which together
    // are 0xE9, so two bytes on the wire must become one wide character.
    Answer(JThreadReference::Cmd_Name, Reply().String("ZemloSession-\xC3\xA9"));
    wchar_t* name = nullptr;
    ASSERT_EQ(thread->Name(&name), JResult::SUCCESS);
    EXPECT_EQ(std::wstring(name), L"ZemloSession-\u00e9");
    std::free(name);

    // The suspend status after the thread status is not read: a reply without it is just as good.
    int32_t status = -1;
    Answer(JThreadReference::Cmd_Status, Reply().I32(JThreadStatus::WAIT).I32(JSuspendStatus::SUSPENDED));
    ASSERT_EQ(thread->Status(&status), JResult::SUCCESS);
    EXPECT_EQ(status, JThreadStatus::WAIT);
    Answer(JThreadReference::Cmd_Status, Reply().I32(JThreadStatus::SLEEPING));
    ASSERT_EQ(thread->Status(&status), JResult::SUCCESS);
    EXPECT_EQ(status, JThreadStatus::SLEEPING);

    int32_t count = -1;
    Answer(JThreadReference::Cmd_SuspendCount, Reply().I32(3));
    ASSERT_EQ(thread->SuspendCount(&count), JResult::SUCCESS);
    EXPECT_EQ(count, 3);
    Answer(JThreadReference::Cmd_FrameCount, Reply().I32(17));
    ASSERT_EQ(thread->FrameCount(&count), JResult::SUCCESS);
    EXPECT_EQ(count, 17);

    // Nothing is cached: each question is asked again.
    ASSERT_EQ(thread->FrameCount(&count), JResult::SUCCESS);
    EXPECT_EQ(fake.CountOf(JThreadReference::CmdSet, JThreadReference::Cmd_FrameCount), 2u);
}

// How each answer looks after a refusal (left alone), a short reply and a lost connection.
TEST_F(ThreadTest, FailuresLeaveTheStatedAnswers) {
    // A value that no reply or default in this test produces, so an answer left alone can be told
    // from one written.
    constexpr int32_t kUntouched = -7;
    struct Case {
        const char* name;
        uint8_t command;
        int32_t shortAnswer;  // what a reply too short leaves
        std::function<int32_t(const JThreadReference&, int32_t*)> call;
    };
    const Case cases[] = {
        {"Status", JThreadReference::Cmd_Status, JThreadStatus::RUNNING,
         [](const JThreadReference& t, int32_t* answer) { return t.Status(answer); }},
        {"SuspendCount", JThreadReference::Cmd_SuspendCount, 0,
         [](const JThreadReference& t, int32_t* answer) { return t.SuspendCount(answer); }},
        {"FrameCount", JThreadReference::Cmd_FrameCount, 0,
         [](const JThreadReference& t, int32_t* answer) { return t.FrameCount(answer); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t answer = kUntouched;
        Refuse(c.command, JDWPError::INVALID_THREAD);
        EXPECT_EQ(c.call(*thread, &answer), JDWPError::INVALID_THREAD);
        EXPECT_EQ(answer, kUntouched);

        // Three bytes are one short of an I32. Unlike the refusal, which leaves the answer alone,
        // a short reply overwrites it with the default of the case.
        Answer(c.command, Reply().Raw({0, 0, 1}));
        EXPECT_EQ(c.call(*thread, &answer), JDWPError::INTERNAL);
        EXPECT_EQ(answer, c.shortAnswer);
    }

    // Stands for whatever the caller's pointer held before. It is an array on the stack, so Name
    // may replace the pointer but must not free what it points to.
    wchar_t untouched[] = L"x";
    wchar_t* name = untouched;
    Refuse(JThreadReference::Cmd_Name, JDWPError::INVALID_THREAD);
    EXPECT_EQ(thread->Name(&name), JDWPError::INVALID_THREAD);
    EXPECT_EQ(name, untouched);
    // The length promises ten bytes and two follow. The pointer becomes null, so the caller has
    // nothing to free.
    Answer(JThreadReference::Cmd_Name, Reply().I32(10).Raw({'m', 'a'}));
    EXPECT_EQ(thread->Name(&name), JDWPError::INTERNAL);
    EXPECT_EQ(name, nullptr);

    // A lost connection answers VM_DEAD.
    int32_t count = kUntouched;
    // This has to be the last step, since the connection is gone afterwards and no later command
    // could be answered.
    Vanish(JThreadReference::Cmd_FrameCount);
    EXPECT_EQ(thread->FrameCount(&count), JDWPError::VM_DEAD);
    EXPECT_EQ(count, kUntouched);
}

TEST_F(ThreadTest, SuspendResumeAndInterruptAnswerTheDebuggeesResult) {
    // These commands carry no data back, so an empty body is a complete success. An error code
    // from the debuggee comes out as the method's result, unchanged.
    Answer(JThreadReference::Cmd_Suspend, Reply());
    Answer(JThreadReference::Cmd_Interrupt, Reply());
    Refuse(JThreadReference::Cmd_Resume, JDWPError::THREAD_NOT_SUSPENDED);
    EXPECT_EQ(thread->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(thread->Interrupt(), JResult::SUCCESS);
    EXPECT_EQ(thread->Resume(), JDWPError::THREAD_NOT_SUSPENDED);
}

// --- Frames ---

ByteBuilder& AddFrame(ByteBuilder& reply, uint64_t frameID, uint64_t classID, uint64_t methodID,
                      int64_t index) {
    // One entry is the frame ID, then the location: 2 bytes, then 1 for the tag and 8 each for
    // class, method and index, 27 in all. Returning the builder lets calls be nested to add
    // several entries.
    return reply.FrameID(frameID).Location(JTypeTag::CLASS, classID, methodID, index);
}

TEST_F(ThreadTest, FramesKeepTheReplysOrderAndTheirThread) {
    ByteBuilder reply = Reply().I32(3);
    AddFrame(reply, 0x0101, 0x500, 0x600, 12);
    AddFrame(reply, 0x0102, 0x501, 0x601, 0);
    // This index needs more than 32 bits, so a cut to an int would show.
    AddFrame(reply, 0x0103, 0x502, 0x602, 0x1122334455LL);
    Answer(JThreadReference::Cmd_Frames, reply);

    JStackFrameList* frames = nullptr;
    ASSERT_EQ(thread->Frames(&frames), JResult::SUCCESS);
    ASSERT_NE(frames, nullptr);
    // Deleting the list does not release the frames. Each one is disposed of in the loop below,
    // and the list itself is deleted last.
    EXPECT_FALSE(frames->OwnsElements());
    ASSERT_EQ(frames->size(), 3u);
    const int64_t indexes[] = {12, 0, 0x1122334455LL};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        JStackFrame* frame = (*frames)[i];
        // The IDs rise by one per entry, so entry 1 must hold 0x0102 and any change of order
        // shows. All eight stored bytes are compared, not just the two that carry the ID, so stray
        // bytes behind it show too.
        EXPECT_EQ(std::vector<uint8_t>(frame->FrameID(), frame->FrameID() + 8), Id(0x0101 + i, 2).Bytes());
        const JDWPLocation& location = frame->LocationRecord();
        EXPECT_EQ(location.typeTag, JTypeTag::CLASS);
        EXPECT_EQ(std::vector<uint8_t>(location.classID, location.classID + 8), Id(0x500 + i, 8).Bytes());
        EXPECT_EQ(std::vector<uint8_t>(location.methodID, location.methodID + 8), Id(0x600 + i, 8).Bytes());
        EXPECT_EQ(location.index, indexes[i]);

        // Thread hands out a separate mirror with the same ID, not the one that asked for the
        // frames. The caller has to dispose of it as well as of the frame.
        JThreadReference* own = nullptr;
        ASSERT_EQ(frame->Thread(&own), JResult::SUCCESS);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, thread.get());
        uint32_t id = 0;
        own->ID(&id);
        EXPECT_EQ(id, kThreadID);
        own->Dispose();
        frame->Dispose();
    }
    delete frames;
}

// Broken Frames replies: nothing built survives (AddressSanitizer finds any frame or record left behind).
TEST_F(ThreadTest, FramesThatCannotBeReadLeaveNoList) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
    };
    // The second entry stops after one of the eight bytes of its method ID, when one frame is
    // already complete.
    ByteBuilder cutInSecondLocation = Reply().I32(3);
    AddFrame(cutInSecondLocation, 1, 0x500, 0x600, 1)
        .FrameID(2)
        .U8(JTypeTag::CLASS)
        .RefTypeID(0x501)
        .Raw({0});
    // Two whole entries, then one of the two bytes of the third frame ID.
    ByteBuilder cutInThirdFrameID = Reply().I32(3);
    AddFrame(AddFrame(cutInThirdFrameID, 1, 0x500, 0x600, 1), 2, 0x501, 0x601, 2).Raw({0});
    // The data ends exactly between two entries, so only the count of 2 tells that something is
    // missing.
    ByteBuilder missingEntries = Reply().I32(2);
    AddFrame(missingEntries, 1, 0x500, 0x600, 1);
    const Case cases[] = {
        {"no count", {}},
        {"count cut", {0, 0}},
        {"cut in the second location", cutInSecondLocation.Bytes()},
        {"cut in the third frame ID", cutInThirdFrameID.Bytes()},
        {"fewer entries than counted", missingEntries.Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JThreadReference::Cmd_Frames, Reply().Raw(c.reply));
        // A non-null start value shows that the null afterwards was written by Frames. The list
        // lives on the stack, so Frames must not delete what the pointer held.
        JStackFrameList placeholder;
        JStackFrameList* frames = &placeholder;
        EXPECT_EQ(thread->Frames(&frames), JDWPError::INTERNAL);
        EXPECT_EQ(frames, nullptr);
    }

    // A refusal leaves the answer as it was.
    Refuse(JThreadReference::Cmd_Frames, JDWPError::INVALID_THREAD);
    JStackFrameList placeholder;
    JStackFrameList* frames = &placeholder;
    EXPECT_EQ(thread->Frames(&frames), JDWPError::INVALID_THREAD);
    EXPECT_EQ(frames, &placeholder);
}

TEST_F(ThreadTest, AStackWithoutFramesIsAnEmptyList) {
    Answer(JThreadReference::Cmd_Frames, Reply().I32(0));
    JStackFrameList* frames = nullptr;
    ASSERT_EQ(thread->Frames(&frames), JResult::SUCCESS);
    // No frames still means a list, which the caller deletes; null is kept for failures.
    ASSERT_NE(frames, nullptr);
    EXPECT_TRUE(frames->empty());
    delete frames;
    // A negative count is a broken reply, not an empty stack.
    Answer(JThreadReference::Cmd_Frames, Reply().I32(-1));
    frames = nullptr;
    EXPECT_EQ(thread->Frames(&frames), JDWPError::INTERNAL);
    EXPECT_EQ(frames, nullptr);
}

TEST_F(ThreadTest, TopFrameIsTheFirstEntryOrNone) {
    ByteBuilder two = Reply().I32(2);
    AddFrame(AddFrame(two, 7, 0x500, 0x600, 40), 8, 0x501, 0x601, 2);
    // The first entry ends after its type tag, so there is no class ID to read.
    ByteBuilder firstCut = Reply().I32(2).FrameID(7).U8(JTypeTag::CLASS);
    // Only the first entry is read: a broken second one does not matter.
    ByteBuilder secondCut = Reply().I32(2);
    // The second entry has its frame ID but no location.
    AddFrame(secondCut, 7, 0x500, 0x600, 40).FrameID(8);
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
        bool frame;
    };
    const Case cases[] = {
        {"two frames", two.Bytes(), JResult::SUCCESS, true},
        {"second cut", secondCut.Bytes(), JResult::SUCCESS, true},
        {"no frames", Reply().I32(0).Bytes(), JResult::SUCCESS, false},
        {"negative count", Reply().I32(-1).Bytes(), JDWPError::INTERNAL, false},
        {"no count", {}, JDWPError::INTERNAL, false},
        {"first cut", firstCut.Bytes(), JDWPError::INTERNAL, false},
    };
    const std::vector<uint8_t> noID(8, 0);
    // A real frame fills the answer before each call, so a null afterwards must have been written
    // by TopFrame. It remains the test's own and is disposed of after the loop.
    JStackFrame* placeholder = new JStackFrame(connected.vm, noID.data(), new JDWPLocation, noID.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JThreadReference::Cmd_Frames, Reply().Raw(c.reply));
        JStackFrame* top = placeholder;
        EXPECT_EQ(thread->TopFrame(&top), c.result);
        // Null alone does not tell an empty stack from a broken reply. The result does: a count of
        // 0 gives SUCCESS, a count of -1 gives INTERNAL.
        if (!c.frame) {
            EXPECT_EQ(top, nullptr);
            continue;
        }
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(top->FrameID(), top->FrameID() + 8), Id(7, 2).Bytes());
        EXPECT_EQ(top->LocationRecord().index, 40);
        // The frame carries the ID of the thread it was asked from, at the four-byte object width,
        // although the reply does not contain it.
        EXPECT_EQ(std::vector<uint8_t>(top->ThreadID(), top->ThreadID() + 8), Id(kThreadID, 4).Bytes());
        top->Dispose();
    }
    placeholder->Dispose();

    Refuse(JThreadReference::Cmd_Frames, JDWPError::INVALID_THREAD);
    JStackFrame* top = nullptr;
    EXPECT_EQ(thread->TopFrame(&top), JDWPError::INVALID_THREAD);
    EXPECT_EQ(top, nullptr);
}

}  // namespace
}  // namespace zjdwp::test
