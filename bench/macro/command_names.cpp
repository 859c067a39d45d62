/*
 * Turns a packed JDWP command key into the label shown in the runner's tables, from a fixed list
 * of names.
 */
#include "bench/macro/command_names.h"

#include <map>

namespace bench {

std::string CommandName(CommandKey command) {
    // Built at the first call and kept for later ones. The keys are made by Command, so they are
    // packed just as those being looked up; a command added here needs only its set, its number
    // and its name.
    static const std::map<CommandKey, const char*> names = {
        {Command(1, 1), "VirtualMachine.Version"},
        {Command(1, 2), "VirtualMachine.ClassesBySignature"},
        {Command(1, 3), "VirtualMachine.AllClasses"},
        {Command(1, 6), "VirtualMachine.Dispose"},
        {Command(1, 7), "VirtualMachine.IDSizes"},
        {Command(1, 9), "VirtualMachine.Resume"},
        {Command(1, 12), "VirtualMachine.Capabilities"},
        {Command(1, 17), "VirtualMachine.CapabilitiesNew"},
        {Command(1, 20), "VirtualMachine.AllClassesWithGeneric"},
        {Command(2, 1), "ReferenceType.Signature"},
        {Command(2, 4), "ReferenceType.Fields"},
        {Command(2, 5), "ReferenceType.Methods"},
        {Command(2, 6), "ReferenceType.GetValues"},
        {Command(2, 13), "ReferenceType.SignatureWithGeneric"},
        {Command(2, 14), "ReferenceType.FieldsWithGeneric"},
        {Command(2, 15), "ReferenceType.MethodsWithGeneric"},
        {Command(6, 1), "Method.LineTable"},
        {Command(6, 2), "Method.VariableTable"},
        {Command(6, 5), "Method.VariableTableWithGeneric"},
        {Command(9, 1), "ObjectReference.ReferenceType"},
        {Command(9, 2), "ObjectReference.GetValues"},
        {Command(10, 1), "StringReference.Value"},
        {Command(11, 1), "ThreadReference.Name"},
        {Command(11, 3), "ThreadReference.Resume"},
        {Command(11, 6), "ThreadReference.Frames"},
        {Command(11, 7), "ThreadReference.FrameCount"},
        {Command(15, 1), "EventRequest.Set"},
        {Command(15, 2), "EventRequest.Clear"},
        {Command(16, 1), "StackFrame.GetValues"},
        {Command(64, 100), "Event.Composite"},
    };
    // Undoes the packing: ObjectReference.GetValues is 9 * 256 + 2 = 2306, and 2306 >> 8 gives 9,
    // 2306 & 0xFF gives 2, so "9.2".
    std::string name = std::to_string(command >> 8) + "." + std::to_string(command & 0xFF);
    const auto found = names.find(command);
    // A command that isn't listed still gets a usable label, such as "15.3"; the key 0 of a reply
    // whose command wasn't seen becomes "0.0".
    return found == names.end() ? name : name + " " + found->second;
}

}  // namespace bench
