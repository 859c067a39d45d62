/*
 * A fixed table gives each built-in its name, its least and most argument counts and whether it is
 * a procedure. One function searches the table by name, the other indexes it by enumerator.
 */
#include "tools/zsim/builtins.h"

namespace zsim {
namespace {

// The rows must stand in the order of the enumerators, as InfoOf uses the enumerator's number as
// the index: Length is 1 and finds row 1.
const BuiltinInfo kBuiltins[] = {
    {Builtin::None, "", 0, 0, false},
    {Builtin::Length, "LENGTH", 1, 1, false},
    {Builtin::Upper, "UPPER", 1, 1, false},
    {Builtin::Lower, "LOWER", 1, 1, false},
    {Builtin::Substr, "SUBSTR", 2, 3, false},
    {Builtin::Round, "ROUND", 1, 2, false},
    {Builtin::Text, "TEXT", 1, 1, false},
    {Builtin::NewClob, "NEW_CLOB", 1, 1, false},
    {Builtin::NewNClob, "NEW_NCLOB", 1, 1, false},
    {Builtin::NewBlob, "NEW_BLOB", 1, 1, false},
    {Builtin::IsOpen, "IS_OPEN", 1, 1, false},
    {Builtin::FileExists, "FILE_EXISTS", 1, 1, false},
    {Builtin::ErrorName, "ERROR_NAME", 0, 0, false},
    {Builtin::ErrorText, "ERROR_TEXT", 0, 0, false},
    {Builtin::Session, "SESSION", 0, 0, false},
    {Builtin::Open, "OPEN", 1, 1, true},
    {Builtin::Close, "CLOSE", 1, 1, true},
    {Builtin::Append, "APPEND", 2, 2, true},
};

}  // namespace

const BuiltinInfo* FindBuiltin(std::string_view name) {
    for (const BuiltinInfo& info : kBuiltins) {
        // The None row just fills index 0 for InfoOf; no name finds it.
        if (info.builtin != Builtin::None && name == info.name) return &info;
    }
    return nullptr;
}

const BuiltinInfo& InfoOf(Builtin builtin) {
    return kBuiltins[static_cast<int>(builtin)];
}

}  // namespace zsim
