/*
 * Turns the IDs a command carries into types, sessions, methods and cells, and moves values
 * between cells and the wire. A lookup that takes an error pointer returns null on failure and
 * writes the code through it, but leaves it untouched on success, so callers preset it to SUCCESS
 * and test the result first. WriteVariable and StoreInto are the two directions of one mapping:
 * cell to object ID, and object ID back into a cell.
 */
#include "tools/zsim/wire/command_support.h"

#include "zjdwp/constants.h"

namespace zsim {

const TypeInfo* LoadedType(Debuggee& debuggee, uint64_t id, int32_t* error) {
    const TypeInfo* type = debuggee.Types().Find(id);
    // A known type that is not loaded fails like an unknown ID; the object table only decides
    // which error is given.
    if (!type || !debuggee.IsLoaded(*type)) {
        *error = debuggee.Objects().Find(id) ? JDWPError::INVALID_CLASS : JDWPError::INVALID_OBJECT;
        return nullptr;
    }
    return type;
}

std::shared_ptr<Session> ThreadOf(Debuggee& debuggee, uint64_t thread, int32_t* error) {
    const int number = debuggee.SessionNumber(thread);
    // A nonzero number with no session still marks a thread ID, so the answer is INVALID_THREAD
    // without asking the object table.
    auto session = debuggee.SessionOf(number);
    if (!session)
        *error = number != 0 || debuggee.Objects().Find(thread) ? JDWPError::INVALID_THREAD
                                                                : JDWPError::INVALID_OBJECT;
    return session;
}

std::shared_ptr<Session> SuspendedThreadOf(Debuggee& debuggee, uint64_t thread, int32_t* error) {
    auto session = ThreadOf(debuggee, thread, error);
    // A null session already carries ThreadOf's error, which must not be overwritten here; a
    // suspend count of 0 means it is running.
    if (session && debuggee.Threads().Count(session->Number()) == 0) {
        *error = JDWPError::THREAD_NOT_SUSPENDED;
        return nullptr;
    }
    return session;
}

const Method* MethodOf(const TypeInfo& type, uint64_t method, int32_t* error) {
    if (type.unit) {
        for (const auto& candidate : type.unit->Methods()) {
            if (candidate->Id() == method) return candidate.get();
        }
    }
    *error = JDWPError::INVALID_METHODID;
    return nullptr;
}

bool HasField(const TypeInfo& type, uint64_t field) {
    if (type.unit) {
        for (const auto& candidate : type.unit->Fields()) {
            if (candidate->Id() == field) return true;
        }
    }
    if (type.pseudo) {
        for (const auto& candidate : type.pseudo->fields) {
            if (candidate.id == field) return true;
        }
    }
    return type.exception && field == TypeTable::kMessageField;
}

void WriteVariable(Debuggee& debuggee, Out& out, const std::shared_ptr<Cell>& cell) {
    out.TaggedObject(JTag::OBJECT, cell ? debuggee.Objects().OfCell(cell) : 0);
}

int32_t StoreInto(Debuggee& debuggee, Cell& cell, uint64_t object) {
    // ID 0 is JDWP's null, so it is taken before the table lookup; the cell may still refuse it.
    if (object == 0) return cell.AssignNull().Ok() ? JResult::SUCCESS : JDWPError::ILLEGAL_ARGUMENT;
    const auto entry = debuggee.Objects().Find(object);
    if (!entry) return JDWPError::INVALID_OBJECT;
    Conversion stored;
    if (entry->kind == ObjectEntry::Kind::Value) {
        stored = cell.Assign(entry->cell->Read());
    } else if (entry->kind == ObjectEntry::Kind::String) {
        stored = cell.AssignText(entry->text);
    } else {
        return JDWPError::TYPE_MISMATCH;
    }
    return stored.Ok() ? JResult::SUCCESS : JDWPError::ILLEGAL_ARGUMENT;
}

std::vector<uint64_t> LiveThreads(Debuggee& debuggee) {
    std::vector<uint64_t> threads;
    // Session numbers start at 1: with three sessions and the second ended, the list holds the
    // threads of 1 and 3.
    for (int number = 1; number <= debuggee.SessionCount(); ++number) {
        if (!debuggee.Threads().Ended(number)) threads.push_back(ObjectTable::ThreadId(number));
    }
    return threads;
}

void WriteThreads(Out& out, const std::vector<uint64_t>& threads) {
    out.Int(static_cast<int32_t>(threads.size()));
    for (uint64_t thread : threads) out.Object(thread);
}

}  // namespace zsim
