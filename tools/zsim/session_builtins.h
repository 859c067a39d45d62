// The built-ins that only a running session answers, beside the language's own functions: the exception
// a catch block handles, the session's number, and the procedures that change a large object in its
// variable.
#pragma once

#include <cstdint>
#include <string_view>

namespace zsim {

enum class SessionBuiltin : uint8_t {
    ErrorName,  // functions
    ErrorText,
    Session,
    Open,  // procedures
    Close,
    Append,
};

struct SessionBuiltinInfo {
    SessionBuiltin builtin;
    const char* name;  // in capitals, as names are read
    int leastArguments;
    int mostArguments;
    bool procedure;
};

// The session built-in of a name, null when there is none.
const SessionBuiltinInfo* FindSessionBuiltin(std::string_view name);

// A call node bound to the environment holds a routine's index (0 and up) or a session built-in.
inline int32_t IndexOf(SessionBuiltin builtin) {
    return -1 - static_cast<int32_t>(builtin);
}
inline bool IsSessionBuiltin(int32_t index) {
    return index < 0;
}
inline SessionBuiltin SessionBuiltinOf(int32_t index) {
    return static_cast<SessionBuiltin>(-1 - index);
}

}  // namespace zsim
