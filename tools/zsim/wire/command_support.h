// What several command sets share: finding the class, thread, frame or object a command names, and
// writing a value as its tag and ID.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/zsim/wire/debuggee.h"

namespace zsim {

// A class the debugger may know: loaded, else null with INVALID_OBJECT for an ID of nothing it was given,
// INVALID_CLASS for an object's ID.
const TypeInfo* LoadedType(Debuggee& debuggee, uint64_t id, int32_t* error);
// A session by thread ID, else null with INVALID_OBJECT for an ID of nothing, INVALID_THREAD for an object
// that is no thread (or a session not begun).
std::shared_ptr<Session> ThreadOf(Debuggee& debuggee, uint64_t thread, int32_t* error);
// The same for what reads a stack, which holds still only while the session is suspended: else null with
// THREAD_NOT_SUSPENDED.
std::shared_ptr<Session> SuspendedThreadOf(Debuggee& debuggee, uint64_t thread, int32_t* error);
// A method of a class, else null with INVALID_METHODID.
const Method* MethodOf(const TypeInfo& type, uint64_t method, int32_t* error);
// Whether the class has a field of that ID: a unit's package variables, a pseudo-class's attributes, an
// exception's message.
bool HasField(const TypeInfo& type, uint64_t field);

// The tag and ID of a variable's pseudo-object.
void WriteVariable(Debuggee& debuggee, Out& out, const std::shared_ptr<Cell>& cell);
// A value the debugger gives for a variable (a pseudo-object, a string or null), stored into the cell:
// SUCCESS, INVALID_OBJECT, or ILLEGAL_ARGUMENT when the variable refuses it.
int32_t StoreInto(Debuggee& debuggee, Cell& cell, uint64_t object);

// The threads of the sessions that have not ended, in session order.
std::vector<uint64_t> LiveThreads(Debuggee& debuggee);
void WriteThreads(Out& out, const std::vector<uint64_t>& threads);

// The name of an exception's one field, a string: the message it was raised with, null for none.
constexpr char kMessageFieldName[] = "message";

// The JVM's status bits of a loaded class.
constexpr int32_t kLoadedStatus = 7;  // VERIFIED | PREPARED | INITIALIZED

}  // namespace zsim
