#include "core/packet_layouts.h"

#include "zjdwp/constants.h"
#include "zjdwp/protocol.h"

namespace zjdwp {

// The numbers of every command set's commands, as the protocol table names them: Sets::Method::Cmd_LineTable.
namespace Sets {
#define ZJDWP_SET_NUMBERS(set, number, commands) \
    struct set {                                 \
        ZJDWP_COMMAND_SET(set, commands)         \
    };
ZJDWP_COMMAND_SETS(ZJDWP_SET_NUMBERS)
#undef ZJDWP_SET_NUMBERS
}  // namespace Sets

namespace {

struct Row {
    uint8_t commandSet;
    uint8_t command;
    PacketLayout layout;
};

#define ROW(set, name, command, reply)                           \
    Row {                                                        \
        Sets::set::CmdSet, Sets::set::Cmd_##name, PacketLayout { \
            command, reply                                       \
        }                                                        \
    }

// The entries of the class listings and the member tables, shared by the commands with and without generics.
#define CLASS_ENTRY "refTypeTag:typeTag typeID:type"
#define MEMBER(id) "[" id " name:string signature:string modBits:int]"
#define GENERIC_MEMBER(id) "[" id " name:string signature:string genericSignature:string modBits:int]"
#define INVOKED "returnValue:value exception:tagged"
#define ARGUMENTS "arguments:[arg:value] options:int"

const Row kRows[] = {
    ROW(VirtualMachine, Version, "",
        "description:string jdwpMajor:int jdwpMinor:int vmVersion:string vmName:string"),
    ROW(VirtualMachine, ClassesBySignature, "signature:string", "classes:[" CLASS_ENTRY " status:int]"),
    ROW(VirtualMachine, AllClasses, "", "classes:[" CLASS_ENTRY " signature:string status:int]"),
    ROW(VirtualMachine, AllThreads, "", "threads:[thread:object]"),
    ROW(VirtualMachine, TopLevelThreadGroups, "", "groups:[group:object]"),
    ROW(VirtualMachine, Dispose, "", ""),
    ROW(VirtualMachine, IDSizes, "",
        "fieldIDSize:int methodIDSize:int objectIDSize:int referenceTypeIDSize:int frameIDSize:int"),
    ROW(VirtualMachine, Suspend, "", ""),
    ROW(VirtualMachine, Resume, "", ""),
    ROW(VirtualMachine, Exit, "exitCode:int", ""),
    ROW(VirtualMachine, CreateString, "utf:string", "stringObject:object"),
    ROW(VirtualMachine, Capabilities, "",
        "canWatchFieldModification:bool canWatchFieldAccess:bool canGetBytecodes:bool "
        "canGetSyntheticAttribute:bool canGetOwnedMonitorInfo:bool canGetCurrentContendedMonitor:bool "
        "canGetMonitorInfo:bool"),
    ROW(VirtualMachine, ClassPaths, "",
        "baseDir:string classpaths:[path:string] bootclasspaths:[path:string]"),
    ROW(VirtualMachine, DisposeObjects, "requests:[object:object refCnt:int]", ""),
    ROW(VirtualMachine, HoldEvents, "", ""),
    ROW(VirtualMachine, ReleaseEvents, "", ""),
    ROW(VirtualMachine, CapabilitiesNew, "",
        "canWatchFieldModification:bool canWatchFieldAccess:bool canGetBytecodes:bool "
        "canGetSyntheticAttribute:bool canGetOwnedMonitorInfo:bool canGetCurrentContendedMonitor:bool "
        "canGetMonitorInfo:bool canRedefineClasses:bool canAddMethod:bool "
        "canUnrestrictedlyRedefineClasses:bool "
        "canPopFrames:bool canUseInstanceFilters:bool canGetSourceDebugExtension:bool "
        "canRequestVMDeathEvent:bool canSetDefaultStratum:bool canGetInstanceInfo:bool "
        "canRequestMonitorEvents:bool canGetMonitorFrameInfo:bool canUseSourceNameFilters:bool "
        "canGetConstantPool:bool canForceEarlyReturn:bool reserved22:bool reserved23:bool reserved24:bool "
        "reserved25:bool reserved26:bool reserved27:bool reserved28:bool reserved29:bool reserved30:bool "
        "reserved31:bool reserved32:bool"),
    ROW(VirtualMachine, RedefineClasses, "classes:[refType:type classfile:bytes]", ""),
    ROW(VirtualMachine, SetDefaultStratum, "stratumID:string", ""),
    ROW(VirtualMachine, AllClassesWithGeneric, "",
        "classes:[" CLASS_ENTRY " signature:string genericSignature:string status:int]"),
    ROW(VirtualMachine, InstanceCounts, "refTypes:[refType:type]", "counts:[count:long]"),
    ROW(VirtualMachine, AllModules, "", "modules:[module:object]"),

    ROW(ReferenceType, Signature, "refType:type", "signature:string"),
    ROW(ReferenceType, ClassLoader, "refType:type", "classLoader:object"),
    ROW(ReferenceType, Modifiers, "refType:type", "modBits:int"),
    ROW(ReferenceType, Fields, "refType:type", "declared:" MEMBER("fieldID:field")),
    ROW(ReferenceType, Methods, "refType:type", "declared:" MEMBER("methodID:method")),
    ROW(ReferenceType, GetValues, "refType:type fields:[fieldID:field]", "values:[value:value]"),
    ROW(ReferenceType, SourceFile, "refType:type", "sourceFile:string"),
    ROW(ReferenceType, NestedTypes, "refType:type", "classes:[" CLASS_ENTRY "]"),
    ROW(ReferenceType, Status, "refType:type", "status:int"),
    ROW(ReferenceType, Interfaces, "refType:type", "interfaces:[interfaceType:type]"),
    ROW(ReferenceType, ClassObject, "refType:type", "classObject:object"),
    ROW(ReferenceType, SourceDebugExtension, "refType:type", "extension:string"),
    ROW(ReferenceType, SignatureWithGeneric, "refType:type", "signature:string genericSignature:string"),
    ROW(ReferenceType, FieldsWithGeneric, "refType:type", "declared:" GENERIC_MEMBER("fieldID:field")),
    ROW(ReferenceType, MethodsWithGeneric, "refType:type", "declared:" GENERIC_MEMBER("methodID:method")),
    ROW(ReferenceType, Instances, "refType:type maxInstances:int", "instances:[instance:tagged]"),
    ROW(ReferenceType, ClassFileVersion, "refType:type", "majorVersion:int minorVersion:int"),
    ROW(ReferenceType, ConstantPool, "refType:type", "count:int bytes:bytes"),
    ROW(ReferenceType, Module, "refType:type", "module:object"),

    ROW(ClassType, SuperClass, "clazz:type", "superclass:type"),
    ROW(ClassType, SetValues, "clazz:type count:int values:untagged", ""),
    ROW(ClassType, InvokeMethod, "clazz:type thread:object methodID:method " ARGUMENTS, INVOKED),
    ROW(ClassType, NewInstance, "clazz:type thread:object methodID:method " ARGUMENTS,
        "newObject:tagged exception:tagged"),
    ROW(ArrayType, NewInstance, "arrType:type length:int", "newArray:tagged"),
    ROW(InterfaceType, InvokeMethod, "clazz:type thread:object methodID:method " ARGUMENTS, INVOKED),

    ROW(Method, LineTable, "refType:type methodID:method",
        "start:long end:long lines:[lineCodeIndex:long lineNumber:int]"),
    ROW(Method, VariableTable, "refType:type methodID:method",
        "argCnt:int slots:[codeIndex:long name:string signature:string length:int slot:int]"),
    ROW(Method, ByteCodes, "refType:type methodID:method", "bytecodes:bytes"),
    ROW(Method, IsObsolete, "refType:type methodID:method", "isObsolete:bool"),
    ROW(Method, VariableTableWithGeneric, "refType:type methodID:method",
        "argCnt:int slots:[codeIndex:long name:string signature:string genericSignature:string length:int "
        "slot:int]"),

    ROW(ObjectReference, ReferenceType, "object:object", CLASS_ENTRY),
    ROW(ObjectReference, GetValues, "object:object fields:[fieldID:field]", "values:[value:value]"),
    ROW(ObjectReference, SetValues, "object:object count:int values:untagged", ""),
    ROW(ObjectReference, MonitorInfo, "object:object", "owner:object entryCount:int waiters:[thread:object]"),
    ROW(ObjectReference, InvokeMethod, "object:object thread:object clazz:type methodID:method " ARGUMENTS,
        INVOKED),
    ROW(ObjectReference, DisableCollection, "object:object", ""),
    ROW(ObjectReference, EnableCollection, "object:object", ""),
    ROW(ObjectReference, IsCollected, "object:object", "isCollected:bool"),
    ROW(ObjectReference, ReferringObjects, "object:object maxReferrers:int",
        "referringObjects:[instance:tagged]"),

    ROW(StringReference, Value, "stringObject:object", "stringValue:string"),

    ROW(ThreadReference, Name, "thread:object", "threadName:string"),
    ROW(ThreadReference, Suspend, "thread:object", ""),
    ROW(ThreadReference, Resume, "thread:object", ""),
    ROW(ThreadReference, Status, "thread:object", "threadStatus:int suspendStatus:int"),
    ROW(ThreadReference, ThreadGroup, "thread:object", "group:object"),
    ROW(ThreadReference, Frames, "thread:object startFrame:int length:int",
        "frames:[frameID:frame location:location]"),
    ROW(ThreadReference, FrameCount, "thread:object", "frameCount:int"),
    ROW(ThreadReference, OwnedMonitors, "thread:object", "owned:[monitor:tagged]"),
    ROW(ThreadReference, CurrentContendedMonitor, "thread:object", "monitor:tagged"),
    ROW(ThreadReference, Stop, "thread:object throwable:object", ""),
    ROW(ThreadReference, Interrupt, "thread:object", ""),
    ROW(ThreadReference, SuspendCount, "thread:object", "suspendCount:int"),
    ROW(ThreadReference, OwnedMonitorsStackDepthInfo, "thread:object",
        "owned:[monitor:tagged stack_depth:int]"),
    ROW(ThreadReference, ForceEarlyReturn, "thread:object value:value", ""),

    ROW(ThreadGroupReference, Name, "group:object", "groupName:string"),
    ROW(ThreadGroupReference, Parent, "group:object", "parentGroup:object"),
    ROW(ThreadGroupReference, Children, "group:object",
        "childThreads:[childThread:object] childGroups:[childGroup:object]"),

    ROW(ArrayReference, Length, "arrayObject:object", "arrayLength:int"),
    ROW(ArrayReference, GetValues, "arrayObject:object firstIndex:int length:int", "values:region"),
    ROW(ArrayReference, SetValues, "arrayObject:object firstIndex:int count:int values:untagged", ""),

    ROW(ClassLoaderReference, VisibleClasses, "classLoaderObject:object", "classes:[" CLASS_ENTRY "]"),

    ROW(EventRequest, Set, "eventKind:eventKind suspendPolicy:policy modifiers:modifiers", "requestID:int"),
    ROW(EventRequest, Clear, "eventKind:eventKind requestID:int", ""),
    ROW(EventRequest, ClearAllBreakpoints, "", ""),

    ROW(StackFrame, GetValues, "thread:object frame:frame slots:[slot:int sigbyte:tag]",
        "values:[slotValue:value]"),
    ROW(StackFrame, SetValues, "thread:object frame:frame slotValues:[slot:int slotValue:value]", ""),
    ROW(StackFrame, ThisObject, "thread:object frame:frame", "objectThis:tagged"),
    ROW(StackFrame, PopFrames, "thread:object frame:frame", ""),

    ROW(ClassObjectReference, ReflectedType, "classObject:object", CLASS_ENTRY),

    ROW(Event, Composite, "suspendPolicy:policy events:events", ""),

    // The server's own: a unit's source text, asked with a byte the server expects to be 0.
    ROW(Kiv, SourceCode, "refType:type flags:byte", "flags:byte refType:type sourceFile:string text:string"),
};

#undef ROW
#undef CLASS_ENTRY
#undef MEMBER
#undef GENERIC_MEMBER
#undef INVOKED
#undef ARGUMENTS

#define LOCATED "requestID:int thread:object location:location"
#define MONITOR "requestID:int thread:object object:tagged location:location"
#define FIELD_EVENT LOCATED " refTypeTag:typeTag typeID:type fieldID:field object:tagged"

}  // namespace

const PacketLayout* FindPacketLayout(uint8_t commandSet, uint8_t command) {
    for (const Row& row : kRows)
        if (row.commandSet == commandSet && row.command == command) return &row.layout;
    return nullptr;
}

const char* EventLayout(uint8_t eventKind) {
    switch (eventKind) {
        case JEventKind::SINGLE_STEP:
        case JEventKind::BREAKPOINT:
        case JEventKind::METHOD_ENTRY:
        case JEventKind::METHOD_EXIT:
            return LOCATED;
        case JEventKind::METHOD_EXIT_WITH_RETURN_VALUE:
            return LOCATED " value:value";
        case JEventKind::MONITOR_CONTENDED_ENTER:
        case JEventKind::MONITOR_CONTENDED_ENTERED:
            return MONITOR;
        case JEventKind::MONITOR_WAIT:
            return MONITOR " timeout:long";
        case JEventKind::MONITOR_WAITED:
            return MONITOR " timed_out:bool";
        case JEventKind::EXCEPTION:
            return LOCATED " exception:tagged catchLocation:location";
        case JEventKind::THREAD_START:
        case JEventKind::THREAD_DEATH:
        case JEventKind::VM_START:
            return "requestID:int thread:object";
        case JEventKind::CLASS_PREPARE:
            return "requestID:int thread:object refTypeTag:typeTag typeID:type signature:string status:int";
        case JEventKind::CLASS_UNLOAD:
            return "requestID:int signature:string";
        case JEventKind::FIELD_ACCESS:
            return FIELD_EVENT;
        case JEventKind::FIELD_MODIFICATION:
            return FIELD_EVENT " valueToBe:value";
        case JEventKind::VM_DEATH:
            return "requestID:int";
        default:
            return nullptr;
    }
}

const char* ModifierLayout(uint8_t modifierKind) {
    switch (modifierKind) {
        case JModifierKind::Count:
            return "count:int";
        case JModifierKind::Conditional:
            return "exprID:int";
        case JModifierKind::ThreadOnly:
            return "thread:object";
        case JModifierKind::ClassOnly:
            return "clazz:type";
        case JModifierKind::ClassMatch:
        case JModifierKind::ClassExclude:
            return "classPattern:string";
        case JModifierKind::LocationOnly:
            return "loc:location";
        case JModifierKind::ExceptionOnly:
            return "exceptionOrNull:type caught:bool uncaught:bool";
        case JModifierKind::FieldOnly:
            return "declaring:type fieldID:field";
        case JModifierKind::Step:
            return "thread:object size:stepSize depth:stepDepth";
        case JModifierKind::InstanceOnly:
            return "instance:object";
        case JModifierKind::SourceNameMatch:
            return "sourceNamePattern:string";
        default:
            return nullptr;
    }
}

}  // namespace zjdwp
