// The server's own command set 128: command 3 answers a unit's source text.
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {

// Asked: the unit and a byte. Answered: a byte, the unit, its source file name, its text.
int32_t SourceCode(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const TypeInfo* type = LoadedType(debuggee, in.Type(), &error);
    in.Byte();
    if (!in.Ok() || !type) return error;
    if (!type->unit) return JDWPError::ABSENT_INFORMATION;
    out.Byte(0);
    out.Type(type->id);
    out.String(SourceNameOf(*type->unit));
    out.String(type->unit->SourceText());
    return JResult::SUCCESS;
}

}  // namespace zsim
