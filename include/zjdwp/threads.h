// Threads of the debuggee.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/stack_frame.h"

class JThreadReference;

using JThreadReferenceList = JList<JThreadReference>;

// A small handle around a thread ID: every question goes to the debuggee when it is put, nothing is cached.
// Each operation that yields a thread builds a new mirror, which the caller owns and ends with Dispose. Two
// mirrors denote the same thread when their IDs are equal.
class ZJDWP_API JThreadReference : public JMirror {
  public:
    ZJDWP_COMMAND_SET(ThreadReference, ZJDWP_THREAD_REFERENCE_COMMANDS)

    // Copies the thread ID at the announced object ID width.
    JThreadReference(JVirtualMachine* vm, const uint8_t* threadID);

    // The ID's significant bytes read as an unsigned big-endian number, cut to its low 32 bits; always
    // SUCCESS.
    int32_t ID(uint32_t* id) const;
    // The thread's name, a new text that the caller frees. Left alone when the debuggee refuses.
    int32_t Name(wchar_t** name) const;
    // A JThreadStatus value; RUNNING when the reply is too short, left alone when the debuggee refuses.
    int32_t Status(int32_t* status) const;
    // The debuggee's suspend count and the depth of the stack; 0 when the reply is too short.
    int32_t SuspendCount(int32_t* count) const;
    int32_t FrameCount(int32_t* count) const;
    // A new list (owning nothing) of new frames, top frame first; the caller disposes of each frame and
    // deletes the list. Null when the reply cannot be read; left alone when the debuggee refuses.
    int32_t Frames(JStackFrameList** frames) const;
    // A new frame for the top of the stack, or null (and SUCCESS) when the stack holds no frame.
    int32_t TopFrame(JStackFrame** frame) const;
    // The debuggee's result.
    int32_t Suspend() const;
    int32_t Resume() const;
    int32_t Interrupt() const;
    // Destroys the mirror.
    void Dispose();

    const uint8_t* ThreadID() const { return m_threadID; }

  protected:
    ~JThreadReference() override = default;

  private:
    template <class>
    friend class JList;

    // Sends a command whose only data is the thread ID; the reply is handed back when asked for.
    int32_t Ask(uint8_t command, std::unique_ptr<JDWPMessage>* reply) const;
    int32_t Tell(uint8_t command) const;
    int32_t AskCount(uint8_t command, int32_t* count) const;
    // Sends Frames for the whole stack.
    int32_t AskFrames(std::unique_ptr<JDWPMessage>* reply) const;

    uint8_t m_threadID[8] = {};
};
