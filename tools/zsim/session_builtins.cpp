/*
 * Finds a session built-in by scanning a small fixed table for its name.
 */
#include "tools/zsim/session_builtins.h"

namespace zsim {
namespace {

const SessionBuiltinInfo kSessionBuiltins[] = {
    {SessionBuiltin::ErrorName, "ERROR_NAME", 0, 0, false},
    {SessionBuiltin::ErrorText, "ERROR_TEXT", 0, 0, false},
    {SessionBuiltin::Session, "SESSION", 0, 0, false},
    {SessionBuiltin::Open, "OPEN", 1, 1, true},
    {SessionBuiltin::Close, "CLOSE", 1, 1, true},
    {SessionBuiltin::Append, "APPEND", 2, 2, true},
};

}  // namespace

// The match is exact: "OPEN" is found, "open" gives null. The result points into the static table,
// so callers need not free it.
const SessionBuiltinInfo* FindSessionBuiltin(std::string_view name) {
    for (const SessionBuiltinInfo& info : kSessionBuiltins) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

}  // namespace zsim
