// The JDWP numbers in one table: command sets and their commands, event kinds, modifier kinds, value tags,
// type tags and result codes. Every protocol constant of the interface (JVirtualMachine::Cmd_AllClasses,
// JEventKind::BREAKPOINT, JDWPError::INVALID_CLASS, ...) is made from these rows, and so are the names that
// JProtocol hands out; the library, its tests and the simulated debuggee read them from here.
//
// Each table is a macro that applies X to every row: X(name, number).
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

// --- Command sets and their commands ---

#define ZJDWP_VIRTUAL_MACHINE_COMMANDS(X) \
    X(Version, 1)                         \
    X(ClassesBySignature, 2)              \
    X(AllClasses, 3)                      \
    X(AllThreads, 4)                      \
    X(TopLevelThreadGroups, 5)            \
    X(Dispose, 6)                         \
    X(IDSizes, 7)                         \
    X(Suspend, 8)                         \
    X(Resume, 9)                          \
    X(Exit, 10)                           \
    X(CreateString, 11)                   \
    X(Capabilities, 12)                   \
    X(ClassPaths, 13)                     \
    X(DisposeObjects, 14)                 \
    X(HoldEvents, 15)                     \
    X(ReleaseEvents, 16)                  \
    X(CapabilitiesNew, 17)                \
    X(RedefineClasses, 18)                \
    X(SetDefaultStratum, 19)              \
    X(AllClassesWithGeneric, 20)          \
    X(InstanceCounts, 21)                 \
    X(AllModules, 22)

#define ZJDWP_REFERENCE_TYPE_COMMANDS(X) \
    X(Signature, 1)                      \
    X(ClassLoader, 2)                    \
    X(Modifiers, 3)                      \
    X(Fields, 4)                         \
    X(Methods, 5)                        \
    X(GetValues, 6)                      \
    X(SourceFile, 7)                     \
    X(NestedTypes, 8)                    \
    X(Status, 9)                         \
    X(Interfaces, 10)                    \
    X(ClassObject, 11)                   \
    X(SourceDebugExtension, 12)          \
    X(SignatureWithGeneric, 13)          \
    X(FieldsWithGeneric, 14)             \
    X(MethodsWithGeneric, 15)            \
    X(Instances, 16)                     \
    X(ClassFileVersion, 17)              \
    X(ConstantPool, 18)                  \
    X(Module, 19)

#define ZJDWP_CLASS_TYPE_COMMANDS(X) X(SuperClass, 1) X(SetValues, 2) X(InvokeMethod, 3) X(NewInstance, 4)
#define ZJDWP_ARRAY_TYPE_COMMANDS(X) X(NewInstance, 1)
#define ZJDWP_INTERFACE_TYPE_COMMANDS(X) X(InvokeMethod, 1)
#define ZJDWP_METHOD_COMMANDS(X) \
    X(LineTable, 1) X(VariableTable, 2) X(ByteCodes, 3) X(IsObsolete, 4) X(VariableTableWithGeneric, 5)
#define ZJDWP_FIELD_COMMANDS(X)

#define ZJDWP_OBJECT_REFERENCE_COMMANDS(X) \
    X(ReferenceType, 1)                    \
    X(GetValues, 2)                        \
    X(SetValues, 3)                        \
    X(MonitorInfo, 5)                      \
    X(InvokeMethod, 6)                     \
    X(DisableCollection, 7)                \
    X(EnableCollection, 8)                 \
    X(IsCollected, 9)                      \
    X(ReferringObjects, 10)

#define ZJDWP_STRING_REFERENCE_COMMANDS(X) X(Value, 1)

#define ZJDWP_THREAD_REFERENCE_COMMANDS(X) \
    X(Name, 1)                             \
    X(Suspend, 2)                          \
    X(Resume, 3)                           \
    X(Status, 4)                           \
    X(ThreadGroup, 5)                      \
    X(Frames, 6)                           \
    X(FrameCount, 7)                       \
    X(OwnedMonitors, 8)                    \
    X(CurrentContendedMonitor, 9)          \
    X(Stop, 10)                            \
    X(Interrupt, 11)                       \
    X(SuspendCount, 12)                    \
    X(OwnedMonitorsStackDepthInfo, 13)     \
    X(ForceEarlyReturn, 14)

#define ZJDWP_THREAD_GROUP_REFERENCE_COMMANDS(X) X(Name, 1) X(Parent, 2) X(Children, 3)
#define ZJDWP_ARRAY_REFERENCE_COMMANDS(X) X(Length, 1) X(GetValues, 2) X(SetValues, 3)
#define ZJDWP_CLASS_LOADER_REFERENCE_COMMANDS(X) X(VisibleClasses, 1)
#define ZJDWP_EVENT_REQUEST_COMMANDS(X) X(Set, 1) X(Clear, 2) X(ClearAllBreakpoints, 3)
#define ZJDWP_STACK_FRAME_COMMANDS(X) X(GetValues, 1) X(SetValues, 2) X(ThisObject, 3) X(PopFrames, 4)
#define ZJDWP_CLASS_OBJECT_REFERENCE_COMMANDS(X) X(ReflectedType, 1)
#define ZJDWP_EVENT_COMMANDS(X) X(Composite, 100)
// The debuggee's own command set: the source text of a unit.
#define ZJDWP_KIV_COMMANDS(X) X(SourceCode, 3)

// X(set name, set number, its command table).
#define ZJDWP_COMMAND_SETS(X)                                          \
    X(VirtualMachine, 1, ZJDWP_VIRTUAL_MACHINE_COMMANDS)               \
    X(ReferenceType, 2, ZJDWP_REFERENCE_TYPE_COMMANDS)                 \
    X(ClassType, 3, ZJDWP_CLASS_TYPE_COMMANDS)                         \
    X(ArrayType, 4, ZJDWP_ARRAY_TYPE_COMMANDS)                         \
    X(InterfaceType, 5, ZJDWP_INTERFACE_TYPE_COMMANDS)                 \
    X(Method, 6, ZJDWP_METHOD_COMMANDS)                                \
    X(Field, 8, ZJDWP_FIELD_COMMANDS)                                  \
    X(ObjectReference, 9, ZJDWP_OBJECT_REFERENCE_COMMANDS)             \
    X(StringReference, 10, ZJDWP_STRING_REFERENCE_COMMANDS)            \
    X(ThreadReference, 11, ZJDWP_THREAD_REFERENCE_COMMANDS)            \
    X(ThreadGroupReference, 12, ZJDWP_THREAD_GROUP_REFERENCE_COMMANDS) \
    X(ArrayReference, 13, ZJDWP_ARRAY_REFERENCE_COMMANDS)              \
    X(ClassLoaderReference, 14, ZJDWP_CLASS_LOADER_REFERENCE_COMMANDS) \
    X(EventRequest, 15, ZJDWP_EVENT_REQUEST_COMMANDS)                  \
    X(StackFrame, 16, ZJDWP_STACK_FRAME_COMMANDS)                      \
    X(ClassObjectReference, 17, ZJDWP_CLASS_OBJECT_REFERENCE_COMMANDS) \
    X(Event, 64, ZJDWP_EVENT_COMMANDS)                                 \
    X(Kiv, 128, ZJDWP_KIV_COMMANDS)

// The command set numbers by name: JCommandSet::VirtualMachine is 1.
#define ZJDWP_COMMAND_SET_CONSTANT(name, number, commands) static constexpr uint8_t name = number;
struct JCommandSet {
    ZJDWP_COMMAND_SETS(ZJDWP_COMMAND_SET_CONSTANT)
};

// A mirror class's command constants, CmdSet and one Cmd_ constant per command of its set:
// ZJDWP_COMMAND_SET(VirtualMachine, ZJDWP_VIRTUAL_MACHINE_COMMANDS) in JVirtualMachine.
#define ZJDWP_COMMAND_CONSTANT(name, number) ZJDWP_CONSTANT uint8_t Cmd_##name = number;
#define ZJDWP_COMMAND_SET(set, commands)              \
    ZJDWP_CONSTANT uint8_t CmdSet = JCommandSet::set; \
    commands(ZJDWP_COMMAND_CONSTANT)

// --- Events ---

#define ZJDWP_EVENT_KINDS(X)                                                                \
    X(SINGLE_STEP, 1)                                                                       \
    X(BREAKPOINT, 2)                                                                        \
    X(FRAME_POP, 3)                                                                         \
    X(EXCEPTION, 4)                                                                         \
    X(USER_DEFINED, 5)                                                                      \
    X(THREAD_START, 6)                                                                      \
    X(THREAD_DEATH, 7)                                                                      \
    X(CLASS_PREPARE, 8)                                                                     \
    X(CLASS_UNLOAD, 9)                                                                      \
    X(CLASS_LOAD, 10)                                                                       \
    X(FIELD_ACCESS, 20)                                                                     \
    X(FIELD_MODIFICATION, 21)                                                               \
    X(EXCEPTION_CATCH, 30)                                                                  \
    X(METHOD_ENTRY, 40)                                                                     \
    X(METHOD_EXIT, 41)                                                                      \
    X(METHOD_EXIT_WITH_RETURN_VALUE, 42)                                                    \
    X(MONITOR_CONTENDED_ENTER, 43)                                                          \
    X(MONITOR_CONTENDED_ENTERED, 44)                                                        \
    X(MONITOR_WAIT, 45)                                                                     \
    X(MONITOR_WAITED, 46)                                                                   \
    X(VM_START, 90)                                                                         \
    X(VM_DEATH, 99)                                                                         \
    /* Not a JDWP kind: the library makes this event itself when the connection is lost. */ \
    X(VM_DISCONNECTED, 100)

// The modifiers of EventRequest.Set.
#define ZJDWP_MODIFIER_KINDS(X) \
    X(Count, 1)                 \
    X(Conditional, 2)           \
    X(ThreadOnly, 3)            \
    X(ClassOnly, 4)             \
    X(ClassMatch, 5)            \
    X(ClassExclude, 6)          \
    X(LocationOnly, 7)          \
    X(ExceptionOnly, 8)         \
    X(FieldOnly, 9)             \
    X(Step, 10)                 \
    X(InstanceOnly, 11)         \
    X(SourceNameMatch, 12)

// --- Values and types ---

// Value tags: the ASCII letter of each kind of value.
#define ZJDWP_TAGS(X)    \
    X(ARRAY, '[')        \
    X(BYTE, 'B')         \
    X(CHAR, 'C')         \
    X(OBJECT, 'L')       \
    X(FLOAT, 'F')        \
    X(DOUBLE, 'D')       \
    X(INT, 'I')          \
    X(LONG, 'J')         \
    X(SHORT, 'S')        \
    X(TAG_VOID, 'V')     \
    X(BOOLEAN, 'Z')      \
    X(STRING, 's')       \
    X(THREAD, 't')       \
    X(THREAD_GROUP, 'g') \
    X(CLASS_LOADER, 'l') \
    X(CLASS_OBJECT, 'c')

#define ZJDWP_TYPE_TAGS(X) X(CLASS, 1) X(INTERFACE, 2) X(ARRAY, 3)

// --- Result codes ---

// JDWP's error codes; a reply's code passes through unchanged, also one without a row here. DUPLICATE is
// JDUPLICATE in the interface.
#define ZJDWP_ERRORS(X)                            \
    X(NONE, 0)                                     \
    X(INVALID_THREAD, 10)                          \
    X(INVALID_THREAD_GROUP, 11)                    \
    X(INVALID_PRIORITY, 12)                        \
    X(THREAD_NOT_SUSPENDED, 13)                    \
    X(THREAD_SUSPENDED, 14)                        \
    X(THREAD_NOT_ALIVE, 15)                        \
    X(INVALID_OBJECT, 20)                          \
    X(INVALID_CLASS, 21)                           \
    X(CLASS_NOT_PREPARED, 22)                      \
    X(INVALID_METHODID, 23)                        \
    X(INVALID_LOCATION, 24)                        \
    X(INVALID_FIELDID, 25)                         \
    X(INVALID_FRAMEID, 30)                         \
    X(NO_MORE_FRAMES, 31)                          \
    X(OPAQUE_FRAME, 32)                            \
    X(NOT_CURRENT_FRAME, 33)                       \
    X(TYPE_MISMATCH, 34)                           \
    X(INVALID_SLOT, 35)                            \
    X(JDUPLICATE, 40)                              \
    X(NOT_FOUND, 41)                               \
    X(INVALID_MODULE, 42)                          \
    X(INVALID_MONITOR, 50)                         \
    X(NOT_MONITOR_OWNER, 51)                       \
    X(INTERRUPT, 52)                               \
    X(INVALID_CLASS_FORMAT, 60)                    \
    X(CIRCULAR_CLASS_DEFINITION, 61)               \
    X(FAILS_VERIFICATION, 62)                      \
    X(ADD_METHOD_NOT_IMPLEMENTED, 63)              \
    X(SCHEMA_CHANGE_NOT_IMPLEMENTED, 64)           \
    X(INVALID_TYPESTATE, 65)                       \
    X(HIERARCHY_CHANGE_NOT_IMPLEMENTED, 66)        \
    X(DELETE_METHOD_NOT_IMPLEMENTED, 67)           \
    X(UNSUPPORTED_VERSION, 68)                     \
    X(NAMES_DONT_MATCH, 69)                        \
    X(CLASS_MODIFIERS_CHANGE_NOT_IMPLEMENTED, 70)  \
    X(METHOD_MODIFIERS_CHANGE_NOT_IMPLEMENTED, 71) \
    X(CLASS_ATTRIBUTE_CHANGE_NOT_IMPLEMENTED, 72)  \
    X(NOT_IMPLEMENTED, 99)                         \
    X(NULL_POINTER, 100)                           \
    X(ABSENT_INFORMATION, 101)                     \
    X(INVALID_EVENT_TYPE, 102)                     \
    X(ILLEGAL_ARGUMENT, 103)                       \
    X(OUT_OF_MEMORY, 110)                          \
    X(ACCESS_DENIED, 111)                          \
    X(VM_DEAD, 112)                                \
    X(INTERNAL, 113)                               \
    X(UNATTACHED_THREAD, 115)                      \
    X(INVALID_TAG, 500)                            \
    X(ALREADY_INVOKING, 502)                       \
    X(INVALID_INDEX, 503)                          \
    X(INVALID_LENGTH, 504)                         \
    X(INVALID_STRING, 506)                         \
    X(INVALID_CLASS_LOADER, 507)                   \
    X(INVALID_ARRAY, 508)                          \
    X(TRANSPORT_LOAD, 509)                         \
    X(TRANSPORT_INIT, 510)                         \
    X(NATIVE_METHOD, 511)                          \
    X(INVALID_COUNT, 512)

// The library's own result codes, beside JDWP's.
#define ZJDWP_RESULTS(X)                                     \
    X(SUCCESS, 0)                                            \
    /* the connection could not be set up or failed */       \
    X(TRANSPORT_ERROR, 1001)                                 \
    /* the request is enabled; this setting cannot change */ \
    X(EVENT_ENABLED, 1002)                                   \
    /* a Zemlo value holds no value */                       \
    X(VALUE_NOT_INITIALIZED, 1003)                           \
    /* declared for the host; never returned */              \
    X(NO_DEBUG_INFORMATION, 1004)

// The names of the table's rows, for a host to show and for diagnostics.
struct ZJDWP_API JProtocol {
    // "INVALID_SLOT", "TRANSPORT_ERROR", "SUCCESS"; JDWP's own name for DUPLICATE; null for a code with no
    // row. The texts are static.
    static const wchar_t* ResultName(int32_t code);
    // "BREAKPOINT"; null for a kind with no row.
    static const wchar_t* EventKindName(uint8_t kind);
    // "VirtualMachine"; null for a set with no row.
    static const wchar_t* CommandSetName(uint8_t commandSet);
    // "AllClasses" for (1, 3); null for a command with no row.
    static const wchar_t* CommandName(uint8_t commandSet, uint8_t command);
    // "OBJECT" for 'L'; null for a byte that is no tag.
    static const wchar_t* TagName(uint8_t tag);
};
