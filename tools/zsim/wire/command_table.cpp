/*
 * Finds the function that answers a (command set, command) pair. The rows are written out by set,
 * sorted once at first use and then kept unchanged until the program ends. FindCommand does a
 * binary search in that same list, and CommandRows hands the whole list out. Sorting and searching
 * must compare rows in the same way, or lookups would miss rows that are there. Serving another
 * command takes a row here, a declaration in commands.h and a definition of the handler.
 */
#include "tools/zsim/wire/command_table.h"

#include <algorithm>

#include "tools/zsim/wire/commands.h"

namespace zsim {
namespace {

using namespace cmd;

// Builds the table by value; CommandRows keeps the one copy that is used.
std::vector<CommandRow> MakeRows() {
    // The rows may stand in any order, because they are sorted below; the grouping is for the
    // reader. Each pair must appear only once: with two rows for one pair, the search would take
    // whichever the sort happened to put first. The set and command numbers come from the structs
    // in namespace cmd, so a number is changed in the protocol table and not here.
    std::vector<CommandRow> rows = {
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Version, VmVersion},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_ClassesBySignature, VmClassesBySignature},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_AllClasses, VmAllClasses},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_AllThreads, VmAllThreads},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_TopLevelThreadGroups, VmTopLevelThreadGroups},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Dispose, VmDispose},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_IDSizes, VmIdSizes},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Suspend, VmSuspend},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Resume, VmResume},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Exit, VmExit},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_CreateString, VmCreateString},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_Capabilities, VmCapabilities},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_ClassPaths, VmClassPaths},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_DisposeObjects, VmDisposeObjects},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_HoldEvents, VmHoldEvents},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_ReleaseEvents, VmReleaseEvents},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_CapabilitiesNew, VmCapabilitiesNew},
        {VirtualMachine::CmdSet, VirtualMachine::Cmd_AllClassesWithGeneric, VmAllClassesWithGeneric},

        {ReferenceType::CmdSet, ReferenceType::Cmd_Signature, TypeSignature},
        {ReferenceType::CmdSet, ReferenceType::Cmd_ClassLoader, TypeClassLoader},
        {ReferenceType::CmdSet, ReferenceType::Cmd_Modifiers, TypeModifiers},
        {ReferenceType::CmdSet, ReferenceType::Cmd_Fields, TypeFields},
        {ReferenceType::CmdSet, ReferenceType::Cmd_Methods, TypeMethods},
        {ReferenceType::CmdSet, ReferenceType::Cmd_GetValues, TypeGetValues},
        {ReferenceType::CmdSet, ReferenceType::Cmd_SourceFile, TypeSourceFile},
        {ReferenceType::CmdSet, ReferenceType::Cmd_NestedTypes, TypeNestedTypes},
        {ReferenceType::CmdSet, ReferenceType::Cmd_Status, TypeStatus},
        {ReferenceType::CmdSet, ReferenceType::Cmd_Interfaces, TypeInterfaces},
        {ReferenceType::CmdSet, ReferenceType::Cmd_ClassObject, TypeClassObject},
        {ReferenceType::CmdSet, ReferenceType::Cmd_SourceDebugExtension, TypeSourceDebugExtension},
        {ReferenceType::CmdSet, ReferenceType::Cmd_SignatureWithGeneric, TypeSignatureWithGeneric},
        {ReferenceType::CmdSet, ReferenceType::Cmd_FieldsWithGeneric, TypeFieldsWithGeneric},
        {ReferenceType::CmdSet, ReferenceType::Cmd_MethodsWithGeneric, TypeMethodsWithGeneric},
        {ClassType::CmdSet, ClassType::Cmd_SuperClass, ClassSuperclass},
        {ClassType::CmdSet, ClassType::Cmd_SetValues, ClassSetValues},

        {Method::CmdSet, Method::Cmd_LineTable, MethodLineTable},
        {Method::CmdSet, Method::Cmd_VariableTable, MethodVariableTable},
        {Method::CmdSet, Method::Cmd_IsObsolete, MethodIsObsolete},
        {Method::CmdSet, Method::Cmd_VariableTableWithGeneric, MethodVariableTableWithGeneric},

        {ObjectReference::CmdSet, ObjectReference::Cmd_ReferenceType, ObjectReferenceType},
        {ObjectReference::CmdSet, ObjectReference::Cmd_GetValues, ObjectGetValues},
        {ObjectReference::CmdSet, ObjectReference::Cmd_SetValues, ObjectSetValues},
        {ObjectReference::CmdSet, ObjectReference::Cmd_DisableCollection, ObjectDisableCollection},
        {ObjectReference::CmdSet, ObjectReference::Cmd_EnableCollection, ObjectEnableCollection},
        {ObjectReference::CmdSet, ObjectReference::Cmd_IsCollected, ObjectIsCollected},
        {StringReference::CmdSet, StringReference::Cmd_Value, StringValue},
        {ClassObjectReference::CmdSet, ClassObjectReference::Cmd_ReflectedType, ClassObjectReflectedType},

        {ThreadReference::CmdSet, ThreadReference::Cmd_Name, ThreadName},
        {ThreadReference::CmdSet, ThreadReference::Cmd_Suspend, ThreadSuspend},
        {ThreadReference::CmdSet, ThreadReference::Cmd_Resume, ThreadResume},
        {ThreadReference::CmdSet, ThreadReference::Cmd_Status, ThreadStatus},
        {ThreadReference::CmdSet, ThreadReference::Cmd_ThreadGroup, ThreadThreadGroup},
        {ThreadReference::CmdSet, ThreadReference::Cmd_Frames, ThreadFrames},
        {ThreadReference::CmdSet, ThreadReference::Cmd_FrameCount, ThreadFrameCount},
        {ThreadReference::CmdSet, ThreadReference::Cmd_OwnedMonitors, ThreadOwnedMonitors},
        {ThreadReference::CmdSet, ThreadReference::Cmd_CurrentContendedMonitor,
         ThreadCurrentContendedMonitor},
        {ThreadReference::CmdSet, ThreadReference::Cmd_Interrupt, ThreadInterrupt},
        {ThreadReference::CmdSet, ThreadReference::Cmd_SuspendCount, ThreadSuspendCount},
        {ThreadGroupReference::CmdSet, ThreadGroupReference::Cmd_Name, GroupName},
        {ThreadGroupReference::CmdSet, ThreadGroupReference::Cmd_Parent, GroupParent},
        {ThreadGroupReference::CmdSet, ThreadGroupReference::Cmd_Children, GroupChildren},

        {EventRequest::CmdSet, EventRequest::Cmd_Set, RequestSet},
        {EventRequest::CmdSet, EventRequest::Cmd_Clear, RequestClear},
        {EventRequest::CmdSet, EventRequest::Cmd_ClearAllBreakpoints, RequestClearAllBreakpoints},

        {StackFrame::CmdSet, StackFrame::Cmd_GetValues, FrameGetValues},
        {StackFrame::CmdSet, StackFrame::Cmd_SetValues, FrameSetValues},
        {StackFrame::CmdSet, StackFrame::Cmd_ThisObject, FrameThisObject},

        {Kiv::CmdSet, Kiv::Cmd_SourceCode, SourceCode},
    };
    // FindCommand's binary search depends on this order. Leaving the sort out would make lookups
    // fail for some commands whenever the rows above are not already in numeric order.
    std::sort(rows.begin(), rows.end(), [](const CommandRow& a, const CommandRow& b) {
        // The set decides first and the command only within one set: (1, 20) comes before (2, 1)
        // because 1 < 2, and (1, 7) before (1, 20) because the sets are equal and 7 < 20.
        return a.set != b.set ? a.set < b.set : a.command < b.command;
    });
    return rows;
}

}  // namespace

const std::vector<CommandRow>& CommandRows() {
    // Built by the first call, and C++ guarantees that this happens once even when threads race to
    // it. The returned reference stays valid for later calls, so callers need not copy the list.
    static const std::vector<CommandRow> rows = MakeRows();
    return rows;
}

// The result is a plain function pointer, which the caller must test for null before calling.
CommandHandler FindCommand(uint8_t set, uint8_t command) {
    const auto& rows = CommandRows();
    // The probe row carries a null handler because the comparison looks only at set and command.
    auto found = std::lower_bound(rows.begin(), rows.end(), CommandRow{set, command, nullptr},
                                  [](const CommandRow& a, const CommandRow& b) {
                                      // Must stay the same order as the one in MakeRows.
                                      return a.set != b.set ? a.set < b.set : a.command < b.command;
                                  });
    // The search gives the first row that is not less than the probe, which need not be a match.
    // With rows (1, 1), (1, 3) and (2, 1), a search for (1, 2) stops at (1, 3), one for (1, 4) at
    // (2, 1), and one for (3, 1) at the end. So the end is tested first, before the row is read,
    // and then both numbers are compared.
    return found != rows.end() && found->set == set && found->command == command ? found->handler : nullptr;
}

}  // namespace zsim
