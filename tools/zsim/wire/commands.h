// The handlers of the command table, by command set.
#pragma once

#include "tools/zsim/wire/command_table.h"

namespace zsim {

// Declares one handler with exactly the signature of CommandHandler, so that its name can stand in
// a table row as a function pointer. A change to that type has to be made here and in the
// definitions too. The expansion ends in its own semicolon, which is why the uses below have none.
// The handlers share one namespace across the command sets, so the prefix keeps apart names such
// as VmSuspend and ThreadSuspend. A handler that is declared and in the table but defined nowhere
// is noticed only when the program is linked. The macro is undefined at the end to keep it out of
// including files.
#define ZSIM_HANDLER(name) int32_t name(Debuggee& debuggee, In& in, Out& out);

// VirtualMachine (commands_virtual_machine.cpp)
ZSIM_HANDLER(VmVersion)
ZSIM_HANDLER(VmClassesBySignature)
ZSIM_HANDLER(VmAllClasses)
ZSIM_HANDLER(VmAllThreads)
ZSIM_HANDLER(VmTopLevelThreadGroups)
ZSIM_HANDLER(VmDispose)
ZSIM_HANDLER(VmIdSizes)
ZSIM_HANDLER(VmSuspend)
ZSIM_HANDLER(VmResume)
ZSIM_HANDLER(VmExit)
ZSIM_HANDLER(VmCreateString)
ZSIM_HANDLER(VmCapabilities)
ZSIM_HANDLER(VmClassPaths)
ZSIM_HANDLER(VmDisposeObjects)
ZSIM_HANDLER(VmHoldEvents)
ZSIM_HANDLER(VmReleaseEvents)
ZSIM_HANDLER(VmCapabilitiesNew)
ZSIM_HANDLER(VmAllClassesWithGeneric)

// ReferenceType and ClassType (commands_reference_type.cpp)
ZSIM_HANDLER(TypeSignature)
ZSIM_HANDLER(TypeClassLoader)
ZSIM_HANDLER(TypeModifiers)
ZSIM_HANDLER(TypeFields)
ZSIM_HANDLER(TypeMethods)
ZSIM_HANDLER(TypeGetValues)
ZSIM_HANDLER(TypeSourceFile)
ZSIM_HANDLER(TypeNestedTypes)
ZSIM_HANDLER(TypeStatus)
ZSIM_HANDLER(TypeInterfaces)
ZSIM_HANDLER(TypeClassObject)
ZSIM_HANDLER(TypeSourceDebugExtension)
ZSIM_HANDLER(TypeSignatureWithGeneric)
ZSIM_HANDLER(TypeFieldsWithGeneric)
ZSIM_HANDLER(TypeMethodsWithGeneric)
ZSIM_HANDLER(ClassSuperclass)
ZSIM_HANDLER(ClassSetValues)

// Method (commands_method.cpp)
ZSIM_HANDLER(MethodLineTable)
ZSIM_HANDLER(MethodVariableTable)
ZSIM_HANDLER(MethodIsObsolete)
ZSIM_HANDLER(MethodVariableTableWithGeneric)

// ObjectReference, StringReference, ClassObjectReference (commands_object.cpp)
ZSIM_HANDLER(ObjectReferenceType)
ZSIM_HANDLER(ObjectGetValues)
ZSIM_HANDLER(ObjectSetValues)
ZSIM_HANDLER(ObjectDisableCollection)
ZSIM_HANDLER(ObjectEnableCollection)
ZSIM_HANDLER(ObjectIsCollected)
ZSIM_HANDLER(StringValue)
ZSIM_HANDLER(ClassObjectReflectedType)

// ThreadReference and ThreadGroupReference (commands_thread.cpp)
ZSIM_HANDLER(ThreadName)
ZSIM_HANDLER(ThreadSuspend)
ZSIM_HANDLER(ThreadResume)
ZSIM_HANDLER(ThreadStatus)
ZSIM_HANDLER(ThreadThreadGroup)
ZSIM_HANDLER(ThreadFrames)
ZSIM_HANDLER(ThreadFrameCount)
ZSIM_HANDLER(ThreadOwnedMonitors)
ZSIM_HANDLER(ThreadCurrentContendedMonitor)
ZSIM_HANDLER(ThreadInterrupt)
ZSIM_HANDLER(ThreadSuspendCount)
ZSIM_HANDLER(GroupName)
ZSIM_HANDLER(GroupParent)
ZSIM_HANDLER(GroupChildren)

// EventRequest (commands_event_request.cpp)
ZSIM_HANDLER(RequestSet)
ZSIM_HANDLER(RequestClear)
ZSIM_HANDLER(RequestClearAllBreakpoints)

// StackFrame (commands_stack_frame.cpp)
ZSIM_HANDLER(FrameGetValues)
ZSIM_HANDLER(FrameSetValues)
ZSIM_HANDLER(FrameThisObject)

// The server's own set: a unit's source text (commands_source.cpp)
ZSIM_HANDLER(SourceCode)

#undef ZSIM_HANDLER

}  // namespace zsim
