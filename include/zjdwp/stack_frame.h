// Stack frames: one activation on a suspended thread's stack, at one code index.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/wire.h"

class JStackFrame;
class JThreadReference;

using JStackFrameList = JList<JStackFrame>;

// Built by JThreadReference::Frames and TopFrame; every frame is new, belongs to the caller and ends with
// Dispose. It keeps its frame ID, its location and its thread's ID for its whole life.
class ZJDWP_API JStackFrame : public JMirror {
  public:
    // Command set 16, StackFrame.
    static constexpr uint8_t CmdSet = 16;
    static constexpr uint8_t Cmd_GetValues = 1;
    static constexpr uint8_t Cmd_SetValues = 2;
    static constexpr uint8_t Cmd_ThisObject = 3;

    // Copies both IDs at their announced widths and adopts the location record, which must not be null.
    JStackFrame(JVirtualMachine* vm, const uint8_t* frameID, JDWPLocation* location, const uint8_t* threadID);
    // A frame owns its location record: a copy would release it twice.
    JStackFrame(const JStackFrame&) = delete;
    JStackFrame& operator=(const JStackFrame&) = delete;

    // A new mirror of the frame's thread, which the caller disposes of; SUCCESS unless memory runs out.
    int32_t Thread(JThreadReference** thread) const;
    // Destroys the frame and its location record.
    void Dispose();

    const uint8_t* FrameID() const { return m_frameID; }
    const uint8_t* ThreadID() const { return m_threadID; }
    // Where the frame stands, as the debuggee reported it.
    const JDWPLocation& LocationRecord() const { return *m_location; }

  protected:
    ~JStackFrame() override;

  private:
    template <class>
    friend class JList;

    uint8_t m_frameID[8] = {};
    std::unique_ptr<JDWPLocation> m_location;
    uint8_t m_threadID[8] = {};
};
