// Stack frames: one activation on a suspended thread's stack, at one code index.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/locations.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/types.h"
#include "zjdwp/wire.h"

class JDWPWriter;
class JMethod;
class JObjectReference;
class JStackFrame;
class JThreadReference;

using JStackFrameList = JList<JStackFrame>;

// Built by JThreadReference::Frames and TopFrame; every frame is new, belongs to the caller and ends with
// Dispose. It keeps its frame ID, its location and its thread's ID for its whole life. Values are read and
// written by slot, every slot as an object: the values of Zemlo's built-in kinds are objects.
class ZJDWP_API JStackFrame : public JMirror, public JILocatable {
  public:
    ZJDWP_COMMAND_SET(StackFrame, ZJDWP_STACK_FRAME_COMMANDS)

    // Copies both IDs at their announced widths and adopts the location record, which must not be null.
    JStackFrame(JVirtualMachine* vm, const uint8_t* frameID, JDWPLocation* location, const uint8_t* threadID);
    // A frame owns its location record: a copy would release it twice.
    JStackFrame(const JStackFrame&) = delete;
    JStackFrame& operator=(const JStackFrame&) = delete;

    // A new location holding a copy of the frame's record, which the caller disposes of; SUCCESS unless
    // memory runs out.
    int32_t Location(JLocation** location) override;
    // A new mirror of the frame's thread, which the caller disposes of; SUCCESS unless memory runs out.
    int32_t Thread(JThreadReference** thread) const;
    // A new mirror of the frame's this, which the caller disposes of.
    int32_t ThisObject(JObjectReference** object) const;
    // A new list of the method's variables in scope at the frame's code index; the caller deletes the list,
    // the variables stay the method's.
    int32_t VisibleVariables(JLocalVariableList** variables) const;
    // The variable of that name in scope here, matched exactly and else without regard to letter case;
    // ILLEGAL_ARGUMENT (103) when none is.
    int32_t VisibleVariableByName(const wchar_t* name, JLocalVariable** variable) const;
    // New values of the variables, one per variable in list order, each made by the kind of its variable's
    // type: a new list that the caller deletes after disposing of each value.
    int32_t GetValues(const JLocalVariableList* variables, JValueList** values) const;
    // One new value that the caller disposes of.
    int32_t GetValue(JLocalVariable* variable, JValue** value) const;
    // Sets the variable to the value; the debuggee's result.
    int32_t SetValue(JLocalVariable* variable, const JValue* value) const;
    // The raw signature of the frame's unit (L$Ruvano/PackageBody/APP/PKG_A;), a new text that the caller
    // frees.
    int32_t GetFrameSignature(wchar_t** signature) const;
    // The display name of the frame's unit (APP.PKG_A), without method or line; a new text that the caller
    // frees.
    int32_t GetFrameString(wchar_t** text) const;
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

    // The method the frame stands in, found through a location of the frame's record.
    int32_t FrameMethod(JMethod** method) const;
    // The thread ID, then the frame ID: how every StackFrame command begins.
    void WriteFrame(JDWPWriter* out) const;
    int32_t SendGetValues(const JLocalVariableList& variables, std::unique_ptr<JDWPMessage>* reply) const;

    uint8_t m_frameID[8] = {};
    std::unique_ptr<JDWPLocation> m_location;
    uint8_t m_threadID[8] = {};
};
