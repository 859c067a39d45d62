#include "tests/support/hostile_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/command.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {

// The library mirrors no thread group: its command numbers from the protocol table.
struct ThreadGroupCommands {
    ZJDWP_COMMAND_SET(ThreadGroupReference, ZJDWP_THREAD_GROUP_REFERENCE_COMMANDS)
};

namespace {

using Group = ThreadGroupCommands;

using Bytes = std::vector<uint8_t>;
using T = const HostileTarget&;

ByteBuilder Body(T target) {
    return ByteBuilder(target.sizes);
}

// EventRequest.Set of a kind with no suspension and these modifiers after their count.
ByteBuilder Request(T target, uint8_t kind, int32_t modifiers) {
    return std::move(Body(target).U8(kind).U8(JSuspendPolicy::NONE).I32(modifiers));
}

Bytes BreakpointAt(T target, uint8_t typeTag, uint64_t type, uint64_t method, int64_t index) {
    return Request(target, JEventKind::BREAKPOINT, 1)
        .U8(JModifierKind::LocationOnly)
        .Location(typeTag, type, method, index)
        .Bytes();
}

// A request of the kind with one modifier, up to the modifier's kind.
ByteBuilder Only(T target, uint8_t kind, uint8_t modifier) {
    return std::move(Request(target, kind, 1).U8(modifier));
}

Bytes FieldWatch(T target, uint64_t type, uint64_t field) {
    return Only(target, JEventKind::FIELD_ACCESS, JModifierKind::FieldOnly)
        .RefTypeID(type)
        .FieldID(field)
        .Bytes();
}

Bytes StepOf(T target, uint64_t thread, int32_t size, int32_t depth) {
    return Request(target, JEventKind::SINGLE_STEP, 1)
        .U8(JModifierKind::Step)
        .ObjectID(thread)
        .I32(size)
        .I32(depth)
        .Bytes();
}

std::string Name(int32_t code) {
    const wchar_t* name = JProtocol::ResultName(code);
    return (name ? Narrow(name) : std::string("?")) + " (" + std::to_string(code) + ")";
}

constexpr uint8_t kVm = JVirtualMachine::CmdSet;
constexpr uint8_t kType = JReferenceType::CmdSet;
constexpr uint8_t kClass = JClassType::CmdSet;
constexpr uint8_t kObject = JObjectReference::CmdSet;
constexpr uint8_t kThread = JThreadReference::CmdSet;
constexpr uint8_t kGroup = Group::CmdSet;
constexpr uint8_t kRequest = JEventRequest::CmdSet;
constexpr uint8_t kFrame = JStackFrame::CmdSet;
constexpr uint8_t kSet = JEventRequest::Cmd_Set;

std::vector<HostileCommand> MakeRows() {
    return {
        // Counts below zero: a JVM reads them as none, or dies of them.
        {"ReferenceType.GetValues of -1 fields", kType, JReferenceType::Cmd_GetValues,
         [](T t) { return Body(t).RefTypeID(t.unit).I32(-1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},
        {"ClassType.SetValues of -1 fields", kClass, JClassType::Cmd_SetValues,
         [](T t) { return Body(t).RefTypeID(t.unit).I32(-1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         kNotForAJvm},
        {"VirtualMachine.DisposeObjects of -1 objects", kVm, JVirtualMachine::Cmd_DisposeObjects,
         [](T t) { return Body(t).I32(-1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT, JResult::SUCCESS},
        {"ObjectReference.GetValues of -1 fields", kObject, JObjectReference::Cmd_GetValues,
         [](T t) { return Body(t).ObjectID(t.notAThread).I32(-1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},
        {"ObjectReference.SetValues of -1 fields", kObject, JObjectReference::Cmd_SetValues,
         [](T t) { return Body(t).ObjectID(t.notAThread).I32(-1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},
        {"StackFrame.GetValues of -1 slots", kFrame, JStackFrame::Cmd_GetValues,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).FrameID(t.frame).I32(-1).Bytes(); },
         JDWPError::ILLEGAL_ARGUMENT, JResult::SUCCESS},
        {"StackFrame.SetValues of -1 slots", kFrame, JStackFrame::Cmd_SetValues,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).FrameID(t.frame).I32(-1).Bytes(); },
         JDWPError::ILLEGAL_ARGUMENT, JResult::SUCCESS},
        {"EventRequest.Set with -1 modifiers", kRequest, kSet,
         [](T t) { return Request(t, JEventKind::THREAD_START, -1).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         kNotForAJvm},

        // Breakpoints where there is no code.
        {"a breakpoint in a class that does not exist", kRequest, kSet,
         [](T t) { return BreakpointAt(t, JTypeTag::CLASS, t.missing, t.missing, 0); },
         JDWPError::INVALID_OBJECT},
        {"a breakpoint in a method the class does not have", kRequest, kSet,
         [](T t) { return BreakpointAt(t, JTypeTag::CLASS, t.unit, t.missing, 0); },
         JDWPError::INVALID_METHODID, kNotForAJvm},
        {"a breakpoint at code index 99,999 of a real method", kRequest, kSet,
         [](T t) { return BreakpointAt(t, JTypeTag::CLASS, t.unit, t.method, 99999); },
         JDWPError::INVALID_LOCATION},
        {"a breakpoint at code index -1 of a real method", kRequest, kSet,
         [](T t) { return BreakpointAt(t, JTypeTag::CLASS, t.unit, t.method, -1); },
         JDWPError::INVALID_LOCATION},
        {"a breakpoint at a location of type tag 99", kRequest, kSet,
         [](T t) { return BreakpointAt(t, 99, t.unit, t.method, 0); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},

        // Requests without the modifier their kind needs, or with one that names nothing.
        {"a breakpoint with no location", kRequest, kSet,
         [](T t) { return Request(t, JEventKind::BREAKPOINT, 0).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         JDWPError::INTERNAL},
        {"a step with no thread", kRequest, kSet,
         [](T t) { return Request(t, JEventKind::SINGLE_STEP, 0).Bytes(); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},
        {"a field watch with no field", kRequest, kSet,
         [](T t) { return Request(t, JEventKind::FIELD_MODIFICATION, 0).Bytes(); },
         JDWPError::ILLEGAL_ARGUMENT, JDWPError::INTERNAL},
        {"a field watch on a field the class does not have", kRequest, kSet,
         [](T t) { return FieldWatch(t, t.unit, t.otherField); }, JDWPError::INVALID_FIELDID,
         JResult::SUCCESS},
        {"a field watch in a class that does not exist", kRequest, kSet,
         [](T t) { return FieldWatch(t, t.missing, t.field); }, JDWPError::INVALID_OBJECT},
        {"a step of size 7", kRequest, kSet,
         [](T t) { return StepOf(t, t.stoppedThread, 7, JStepDepth::STEP_OVER); },
         JDWPError::ILLEGAL_ARGUMENT, JResult::SUCCESS},
        {"a step of depth 9", kRequest, kSet,
         [](T t) { return StepOf(t, t.stoppedThread, JStepSize::LINE, 9); }, JDWPError::ILLEGAL_ARGUMENT,
         JResult::SUCCESS},
        {"a step of a thread that does not exist", kRequest, kSet,
         [](T t) { return StepOf(t, t.missing, JStepSize::LINE, JStepDepth::STEP_OVER); },
         JDWPError::INVALID_OBJECT},
        {"a step of an object that is no thread", kRequest, kSet,
         [](T t) { return StepOf(t, t.notAThread, JStepSize::LINE, JStepDepth::STEP_OVER); },
         JDWPError::INVALID_THREAD},
        {"an exception request for a class that does not exist", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::EXCEPTION, JModifierKind::ExceptionOnly)
                 .RefTypeID(t.missing)
                 .Bool(true)
                 .Bool(true)
                 .Bytes();
         },
         JDWPError::INVALID_OBJECT},
        {"an exception request for an object that is no class", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::EXCEPTION, JModifierKind::ExceptionOnly)
                 .RefTypeID(t.notAThread)
                 .Bool(true)
                 .Bool(true)
                 .Bytes();
         },
         JDWPError::INVALID_CLASS},
        {"a request only for a thread that does not exist", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::THREAD_START, JModifierKind::ThreadOnly).ObjectID(t.missing).Bytes();
         },
         JDWPError::INVALID_OBJECT},
        {"a request only for an object that is no thread", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::THREAD_START, JModifierKind::ThreadOnly)
                 .ObjectID(t.notAThread)
                 .Bytes();
         },
         JDWPError::INVALID_THREAD},
        {"a request only for a class that does not exist", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::CLASS_PREPARE, JModifierKind::ClassOnly).RefTypeID(t.missing).Bytes();
         },
         JDWPError::INVALID_OBJECT},
        {"a request only for an instance that does not exist", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::METHOD_ENTRY, JModifierKind::InstanceOnly)
                 .ObjectID(t.missing)
                 .Bytes();
         },
         JDWPError::INVALID_OBJECT},
        {"a request of event kind 77", kRequest, kSet, [](T t) { return Request(t, 77, 0).Bytes(); },
         JDWPError::INVALID_EVENT_TYPE},
        {"a request of suspend policy 5", kRequest, kSet,
         [](T t) { return Body(t).U8(JEventKind::THREAD_START).U8(5).I32(0).Bytes(); },
         JDWPError::ILLEGAL_ARGUMENT, JResult::SUCCESS},
        {"a request with a modifier of kind 99", kRequest, kSet,
         [](T t) { return Request(t, JEventKind::THREAD_START, 1).U8(99).Bytes(); },
         JDWPError::ILLEGAL_ARGUMENT},
        {"a request with a count of 0", kRequest, kSet,
         [](T t) { return Only(t, JEventKind::THREAD_START, JModifierKind::Count).I32(0).Bytes(); },
         JDWPError::INVALID_COUNT, JDWPError::INTERNAL},
        {"a request only at a location in a class that does not exist", kRequest, kSet,
         [](T t) {
             return Only(t, JEventKind::THREAD_START, JModifierKind::LocationOnly)
                 .Location(JTypeTag::CLASS, t.missing, t.missing, 0)
                 .Bytes();
         },
         JDWPError::INVALID_OBJECT},

        // The stack of a thread that runs, of an object that is no thread, and beyond a stack's ends.
        {"ThreadReference.Frames of a running thread", kThread, JThreadReference::Cmd_Frames,
         [](T t) { return Body(t).ObjectID(t.runningThread).I32(0).I32(-1).Bytes(); },
         JDWPError::THREAD_NOT_SUSPENDED},
        {"ThreadReference.FrameCount of a running thread", kThread, JThreadReference::Cmd_FrameCount,
         [](T t) { return Body(t).ObjectID(t.runningThread).Bytes(); }, JDWPError::THREAD_NOT_SUSPENDED},
        {"StackFrame.GetValues with a running thread", kFrame, JStackFrame::Cmd_GetValues,
         [](T t) { return Body(t).ObjectID(t.runningThread).FrameID(t.frame).I32(0).Bytes(); },
         JDWPError::THREAD_NOT_SUSPENDED},
        {"StackFrame.SetValues with a running thread", kFrame, JStackFrame::Cmd_SetValues,
         [](T t) { return Body(t).ObjectID(t.runningThread).FrameID(t.frame).I32(0).Bytes(); },
         JDWPError::THREAD_NOT_SUSPENDED},
        {"StackFrame.ThisObject with a running thread", kFrame, JStackFrame::Cmd_ThisObject,
         [](T t) { return Body(t).ObjectID(t.runningThread).FrameID(t.frame).Bytes(); },
         JDWPError::THREAD_NOT_SUSPENDED},
        {"ThreadReference.OwnedMonitors of a running thread", kThread, JThreadReference::Cmd_OwnedMonitors,
         [](T t) { return Body(t).ObjectID(t.runningThread).Bytes(); }, JDWPError::THREAD_NOT_SUSPENDED},
        {"ThreadReference.CurrentContendedMonitor of a running thread", kThread,
         JThreadReference::Cmd_CurrentContendedMonitor,
         [](T t) { return Body(t).ObjectID(t.runningThread).Bytes(); }, JDWPError::THREAD_NOT_SUSPENDED},
        {"ThreadReference.FrameCount of an object that is no thread", kThread,
         JThreadReference::Cmd_FrameCount, [](T t) { return Body(t).ObjectID(t.notAThread).Bytes(); },
         JDWPError::INVALID_THREAD},
        {"ThreadReference.Name of an object that does not exist", kThread, JThreadReference::Cmd_Name,
         [](T t) { return Body(t).ObjectID(t.missing).Bytes(); }, JDWPError::INVALID_OBJECT},
        {"ThreadReference.Frames from beyond the stack", kThread, JThreadReference::Cmd_Frames,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).I32(999).I32(-1).Bytes(); },
         JDWPError::INVALID_INDEX},
        {"ThreadReference.Frames from before the stack", kThread, JThreadReference::Cmd_Frames,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).I32(-1).I32(-1).Bytes(); },
         JDWPError::INVALID_INDEX},
        {"ThreadReference.Frames of -2 frames", kThread, JThreadReference::Cmd_Frames,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).I32(0).I32(-2).Bytes(); },
         JDWPError::INVALID_LENGTH},
        {"ThreadReference.Frames of more frames than the stack holds", kThread, JThreadReference::Cmd_Frames,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).I32(0).I32(999).Bytes(); },
         JDWPError::INVALID_LENGTH},
        {"ThreadGroupReference.Name of a thread", kGroup, Group::Cmd_Name,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).Bytes(); }, JDWPError::INVALID_THREAD_GROUP},
        {"ThreadGroupReference.Name of an object that does not exist", kGroup, Group::Cmd_Name,
         [](T t) { return Body(t).ObjectID(t.missing).Bytes(); }, JDWPError::INVALID_OBJECT},
        {"StackFrame.GetValues of slot 999", kFrame, JStackFrame::Cmd_GetValues,
         [](T t) {
             return Body(t)
                 .ObjectID(t.stoppedThread)
                 .FrameID(t.frame)
                 .I32(1)
                 .I32(999)
                 .U8(JTag::OBJECT)
                 .Bytes();
         },
         JDWPError::INVALID_SLOT},
        {"StackFrame.GetValues of a frame that does not exist", kFrame, JStackFrame::Cmd_GetValues,
         [](T t) { return Body(t).ObjectID(t.stoppedThread).FrameID(t.missing).I32(0).Bytes(); },
         JDWPError::INVALID_FRAMEID},

        // Classes and fields that are not there.
        {"ReferenceType.GetValues of another class's field", kType, JReferenceType::Cmd_GetValues,
         [](T t) { return Body(t).RefTypeID(t.unit).I32(1).FieldID(t.otherField).Bytes(); },
         JDWPError::INVALID_FIELDID, JResult::SUCCESS},
        {"ClassType.SetValues of another class's field", kClass, JClassType::Cmd_SetValues,
         [](T t) { return Body(t).RefTypeID(t.unit).I32(1).FieldID(t.otherField).ObjectID(0).Bytes(); },
         JDWPError::INVALID_FIELDID, kNotForAJvm},
        {"ReferenceType.Fields of a class that does not exist", kType, JReferenceType::Cmd_Fields,
         [](T t) { return Body(t).RefTypeID(t.missing).Bytes(); }, JDWPError::INVALID_OBJECT},
        {"ReferenceType.Fields of an object that is no class", kType, JReferenceType::Cmd_Fields,
         [](T t) { return Body(t).RefTypeID(t.notAThread).Bytes(); }, JDWPError::INVALID_CLASS},
    };
}

}  // namespace

const std::vector<HostileCommand>& HostileCommands() {
    static const std::vector<HostileCommand> rows = MakeRows();
    return rows;
}

void DescribeStop(JVirtualMachine* vm, JThreadReference& stopped, const wchar_t* field,
                  const wchar_t* otherClass, const wchar_t* otherField, HostileTarget* target) {
    const IdSizes& sizes = target->sizes;
    JStackFrame* top = nullptr;
    ASSERT_EQ(stopped.TopFrame(&top), JResult::SUCCESS);
    FramePtr topOwned(top);
    JLocation* at = nullptr;
    ASSERT_EQ(top->Location(&at), JResult::SUCCESS);
    LocationPtr location(at);
    JReferenceType* unit = nullptr;
    JMethod* method = nullptr;
    ASSERT_EQ(location->DeclaringType(&unit), JResult::SUCCESS);
    ASSERT_EQ(location->Method(&method), JResult::SUCCESS);
    JField* own = nullptr;
    ASSERT_EQ(unit->FieldByName(field, &own), JResult::SUCCESS) << Narrow(field);
    JReferenceTypeList* others = nullptr;
    ASSERT_EQ(vm->ClassesBySignature(otherClass, &others), JResult::SUCCESS) << Narrow(otherClass);
    std::unique_ptr<JReferenceTypeList> othersOwned(others);
    ASSERT_EQ(others->size(), 1u) << Narrow(otherClass);
    JField* other = nullptr;
    ASSERT_EQ((*others)[0]->FieldByName(otherField, &other), JResult::SUCCESS) << Narrow(otherField);
    JStringReference* text = nullptr;
    ASSERT_EQ(vm->CreateString(L"no thread", &text), JResult::SUCCESS);
    ValuePtr textOwned(text);

    target->unit = IdNumber(unit->RefTypeID(), sizes.refType);
    target->method = IdNumber(method->MethodID(), sizes.method);
    target->field = IdNumber(own->FieldID(), sizes.field);
    target->otherField = IdNumber(other->FieldID(), sizes.field);
    target->stoppedThread = IdNumber(stopped.ThreadID(), sizes.object);
    target->frame = IdNumber(top->FrameID(), sizes.frame);
    target->notAThread = IdNumber(text->ObjectID(), sizes.object);
    target->missing = 0x7eadbeef;
    // A JVM may collect a string nothing refers to.
    ASSERT_EQ(SendRaw(vm, JObjectReference::CmdSet, JObjectReference::Cmd_DisableCollection,
                      Body(*target).ObjectID(target->notAThread).Bytes()),
              JResult::SUCCESS);
}

int32_t SendRaw(JVirtualMachine* vm, uint8_t commandSet, uint8_t command, const std::vector<uint8_t>& body) {
    JDWPCommand sent(vm, commandSet, command);
    JDWPWriter* out = sent.Writer();
    size_t from = 0;
    // The writer of EventRequest.Set holds the kind, the policy and the modifier count as a prefix of its
    // own.
    if (commandSet == JEventRequest::CmdSet && command == JEventRequest::Cmd_Set && body.size() >= 6) {
        out->SetEventKind(body[0]);
        out->SetSuspendPolicy(body[1]);
        out->SetModifierCount(static_cast<int32_t>(IdNumber(&body[2], 4)));
        from = 6;
    }
    for (size_t i = from; i < body.size(); ++i)
        if (int32_t result = out->WriteByte(body[i])) return result;
    return sent.Execute();
}

void ExpectEveryRowRefused(JVirtualMachine* vm, const HostileTarget& target, bool jvm) {
    for (const HostileCommand& row : HostileCommands()) {
        if (jvm && row.jvm == kNotForAJvm) continue;
        const int32_t expected = jvm && row.jvm != kSameOnAJvm ? row.jvm : row.error;
        const int32_t answered = SendRaw(vm, row.commandSet, row.command, row.body(target));
        EXPECT_EQ(Name(answered), Name(expected)) << row.what;
        ASSERT_EQ(SendRaw(vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version, {}), JResult::SUCCESS)
            << "the debuggee stopped serving after " << row.what;
    }
}

}  // namespace zjdwp::test
