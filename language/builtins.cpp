#include "language/builtins.h"

namespace zemlo {
namespace {

const BuiltinInfo kBuiltins[] = {
    {Builtin::None, "", 0, 0},
    {Builtin::Length, "LENGTH", 1, 1},
    {Builtin::Upper, "UPPER", 1, 1},
    {Builtin::Lower, "LOWER", 1, 1},
    {Builtin::Substr, "SUBSTR", 2, 3},
    {Builtin::Round, "ROUND", 1, 2},
    {Builtin::Text, "TEXT", 1, 1},
    {Builtin::NewClob, "NEW_CLOB", 1, 1},
    {Builtin::NewNClob, "NEW_NCLOB", 1, 1},
    {Builtin::NewBlob, "NEW_BLOB", 1, 1},
    {Builtin::IsOpen, "IS_OPEN", 1, 1},
    {Builtin::FileExists, "FILE_EXISTS", 1, 1},
};

}  // namespace

const BuiltinInfo* FindBuiltin(std::string_view name) {
    for (const BuiltinInfo& info : kBuiltins) {
        if (info.builtin != Builtin::None && name == info.name) return &info;
    }
    return nullptr;
}

const BuiltinInfo* AllBuiltins(size_t* count) {
    *count = sizeof kBuiltins / sizeof kBuiltins[0] - 1;
    return kBuiltins + 1;
}

const BuiltinInfo& InfoOf(Builtin builtin) {
    return kBuiltins[static_cast<int>(builtin)];
}

std::string ArgumentCountFault(const std::string& name, int least, int most, int count) {
    if (count >= least && count <= most) return std::string();
    std::string takes = std::to_string(least);
    if (most != least) takes += " or " + std::to_string(most);
    return name + " takes " + takes + (most == 1 ? " argument" : " arguments") + ", not " +
           std::to_string(count);
}

}  // namespace zemlo
