// What several command sets share: finding the class, thread, frame or object a command names, and
// writing a value as its tag and ID.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/zsim/wire/debuggee.h"

namespace zsim {

// A class the debugger may know: loaded, else null with INVALID_CLASS.
const TypeInfo* LoadedType(Debuggee& debuggee, uint64_t id, int32_t* error);
// A session by thread ID, else null with INVALID_THREAD (INVALID_OBJECT for an ID that is no thread).
std::shared_ptr<Session> ThreadOf(Debuggee& debuggee, uint64_t thread, int32_t* error);
// A method of a class, else null with INVALID_METHODID.
const Method* MethodOf(const TypeInfo& type, uint64_t method, int32_t* error);

// The tag and ID of a variable's pseudo-object.
void WriteVariable(Debuggee& debuggee, Out& out, const std::shared_ptr<Cell>& cell);
// A value the debugger gives for a variable (a pseudo-object, a string or null), stored into the cell:
// SUCCESS, INVALID_OBJECT, or ILLEGAL_ARGUMENT when the variable refuses it.
int32_t StoreInto(Debuggee& debuggee, Cell& cell, uint64_t object);

// The threads of the sessions that have not ended, in session order.
std::vector<uint64_t> LiveThreads(Debuggee& debuggee);
void WriteThreads(Out& out, const std::vector<uint64_t>& threads);

// The JVM's status bits of a loaded class.
constexpr int32_t kLoadedStatus = 7;  // VERIFIED | PREPARED | INITIALIZED

}  // namespace zsim
