/*
 * Fetches a thread's call stack and turns the reply into stack frame objects. AskFrames sends the
 * request, Frames builds a list of all the entries and TopFrame decodes just the first; both go
 * through ReadFrame. Objects under construction sit in smart pointers that dispose of them, so an
 * error partway through never hands the caller a half-built result.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

namespace {

constexpr int32_t kFromTop = 0;
// In the JDWP Frames command a length of -1 asks for all the frames from the start index on.
constexpr int32_t kWholeStack = -1;

// Without this deleter unique_ptr would delete the frame directly instead of going through its
// Dispose.
struct DisposeFrame {
    void operator()(JStackFrame* frame) const { frame->Dispose(); }
};
using FramePtr = std::unique_ptr<JStackFrame, DisposeFrame>;

// Until it is handed out, the list disposes of the frames in it.
struct DisposeFrames {
    void operator()(JStackFrameList* frames) const {
        for (JStackFrame* frame : *frames) frame->Dispose();
        delete frames;
    }
};
using FrameListPtr = std::unique_ptr<JStackFrameList, DisposeFrames>;

}  // namespace

int32_t JThreadReference::AskFrames(std::unique_ptr<JDWPMessage>* reply) const {
    JDWPCommand ask(this, CmdSet, Cmd_Frames);
    JDWPWriter* out = ask.Writer();
    out->WriteObjectID(m_threadID);
    out->WriteInt(kFromTop);
    out->WriteInt(kWholeStack);
    return ask.ExecuteWithReply(reply);
}

namespace {

// Reads one entry of a Frames reply: the frame ID and the location, which the new frame adopts.
int32_t ReadFrame(JDWPReader& in, JVirtualMachine* vm, const uint8_t* threadID, FramePtr* frame) {
    uint8_t frameID[8] = {};
    JDWPLocation* read = nullptr;
    in.ReadFrameID(frameID);
    in.ReadLocation(&read);
    // One check covers both reads and comes before anything they produced is used.
    if (in.Result()) return in.Result();
    // The location stays owned here until the constructor has returned, so it is freed if new
    // throws. After that the frame owns it, and without the release it would be deleted twice.
    std::unique_ptr<JDWPLocation> location(read);
    frame->reset(new JStackFrame(vm, frameID, location.get(), threadID));
    location.release();
    return JResult::SUCCESS;
}

}  // namespace

int32_t JThreadReference::Frames(JStackFrameList** frames) const {
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskFrames(&reply)) return result;
        *frames = nullptr;
        JDWPReader in(this, reply.get());
        FrameListPtr built(new JStackFrameList(false));
        // A reply without its count is broken, not a thread without frames.
        const int32_t read = in.ReadList([&] {
            FramePtr frame;
            if (int32_t result = ReadFrame(in, m_vm, m_threadID, &frame)) return result;
            // The push may throw, so the smart pointer lets go of the frame only once the list
            // holds it; in the other order a failed push would lose the frame.
            built->push_back(frame.get());
            frame.release();
            return JResult::SUCCESS;
        });
        // On this path the list's deleter disposes of the frames read so far, and the caller's
        // pointer stays null.
        if (read != JResult::SUCCESS) return read;
        *frames = built.release();
        return JResult::SUCCESS;
    });
}

int32_t JThreadReference::TopFrame(JStackFrame** frame) const {
    *frame = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskFrames(&reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        if (int32_t result = in.ReadCount(&count)) return result;
        // A thread without frames is a success with a null frame, so callers must test the pointer
        // as well as the result.
        if (count == 0) return JResult::SUCCESS;
        FramePtr top;
        if (int32_t result = ReadFrame(in, m_vm, m_threadID, &top)) return result;
        *frame = top.release();
        return JResult::SUCCESS;
    });
}
