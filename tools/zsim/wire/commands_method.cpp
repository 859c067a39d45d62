// Method: line and variable tables.
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// The method a command names after its class.
const Method* MethodIn(Debuggee& debuggee, In& in, int32_t* error) {
    // The class ID comes first in the packet, so it must be read before the method ID.
    const TypeInfo* type = LoadedType(debuggee, in.Type(), error);
    const uint64_t method = in.Method();
    // After a failed read the error may still be SUCCESS; the null result is what makes the
    // callers stop.
    if (!in.Ok() || !type) return nullptr;
    return MethodOf(*type, method, error);
}

// Serves both variable table commands, which differ only in the generic signature column.
int32_t WriteVariables(Debuggee& debuggee, In& in, Out& out, bool withGeneric) {
    int32_t error = JResult::SUCCESS;
    const Method* method = MethodIn(debuggee, in, &error);
    if (!method) return error;
    // The argument count and then the number of entries precede the table.
    out.Int(method->ArgumentCount());
    out.Int(static_cast<int32_t>(method->Variables().size()));
    for (const VariableEntry& variable : method->Variables()) {
        out.Long(variable.codeIndex);
        out.String(variable.name);
        out.String(variable.signature);
        // The column has to be present even when empty, because the debugger reads the entries by
        // position.
        if (withGeneric) out.String("");
        out.Int(variable.length);
        out.Int(variable.slot);
    }
    return JResult::SUCCESS;
}

}  // namespace

int32_t MethodLineTable(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const Method* method = MethodIn(debuggee, in, &error);
    if (!method) return error;
    out.Long(method->StartIndex());
    out.Long(method->EndIndex());
    // The count must equal the number of pairs written after it.
    out.Int(static_cast<int32_t>(method->Lines().size()));
    for (const LineEntry& line : method->Lines()) {
        out.Long(line.codeIndex);
        out.Int(line.line);
    }
    return JResult::SUCCESS;
}

int32_t MethodVariableTable(Debuggee& debuggee, In& in, Out& out) {
    return WriteVariables(debuggee, in, out, false);
}

int32_t MethodVariableTableWithGeneric(Debuggee& debuggee, In& in, Out& out) {
    return WriteVariables(debuggee, in, out, true);
}

int32_t MethodIsObsolete(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    // The lookup is made only to report a bad class or method ID; every method that is found gets
    // the same answer.
    if (!MethodIn(debuggee, in, &error)) return error;
    out.Boolean(false);
    return JResult::SUCCESS;
}

}  // namespace zsim
