/*
 * Creates, keeps and deletes event requests. Every creation ends in Create, which files the new
 * request in the list of its event kind while holding the shared mirror lock. The lists own the
 * requests: callers get borrowed pointers, and a request is freed through a delete method here or
 * together with the manager. Deleting one disables it first, so that the debuggee stops reporting
 * for it. A separate map finds requests by ID and owns nothing.
 */
#include <algorithm>
#include <list>
#include <memory>

#include "core/guarded.h"
#include "core/object_map.h"
#include "core/shared_mirror_lock.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

using namespace zjdwp;

// One list for each event kind that can be requested. Create refuses a request whose kind has no
// list here, so a new request type needs an entry too.
JEventRequestManager::JEventRequestManager(JVirtualMachine* vm)
    : JMirror(vm),
      m_lists{{JEventKind::BREAKPOINT, {}},   {JEventKind::CLASS_PREPARE, {}},
              {JEventKind::CLASS_UNLOAD, {}}, {JEventKind::EXCEPTION, {}},
              {JEventKind::FIELD_ACCESS, {}}, {JEventKind::FIELD_MODIFICATION, {}},
              {JEventKind::METHOD_ENTRY, {}}, {JEventKind::METHOD_EXIT, {}},
              {JEventKind::SINGLE_STEP, {}},  {JEventKind::THREAD_DEATH, {}},
              {JEventKind::THREAD_START, {}}},
      m_requestIDs(std::make_unique<JObjectMap<JEventRequest*>>()) {}

// Frees the requests still filed. The delete methods take a request out of its list before freeing
// it, so none is freed twice.
JEventRequestManager::~JEventRequestManager() {
    for (KindList& list : m_lists)
        for (JEventRequest* request : list.requests) delete request;
}

namespace {

// A creation refused for its argument: the out value is null all the same.
template <class Request>
int32_t Refuse(Request** request) {
    // The caller may have passed a null out pointer as well, so it is checked before it is
    // cleared.
    if (request) *request = nullptr;
    return JDWPError::ILLEGAL_ARGUMENT;
}

}  // namespace

std::vector<JEventRequest*>* JEventRequestManager::ListOf(uint8_t eventKind) {
    for (KindList& list : m_lists)
        if (list.eventKind == eventKind) return &list.requests;
    return nullptr;
}

// Searches every list by address, because asking the request for its kind would mean touching it.
// Null is in no list and gives null.
std::vector<JEventRequest*>* JEventRequestManager::ListHolding(const JEventRequest* request) {
    if (!request) return nullptr;
    for (KindList& list : m_lists)
        if (std::find(list.requests.begin(), list.requests.end(), request) != list.requests.end())
            return &list.requests;
    return nullptr;
}

// The out pointer is checked and cleared before anything is built, so after a failure the caller
// finds null there. The request is built inside the lock and published only once a list owns it.
template <class Request, class Make>
int32_t JEventRequestManager::Create(Request** request, Make make) {
    if (!request) return JDWPError::ILLEGAL_ARGUMENT;
    *request = nullptr;
    // The event thread of a host may create requests while another thread does.
    return UnderSharedMirrorLock(this, [&] {
        Request* made = make();
        // The list is chosen by the kind the request itself reports, not by its C++ type.
        std::vector<JEventRequest*>* list = ListOf(made->EventKind());
        if (!list) {
            delete made;
            return JDWPError::INTERNAL;
        }
        try {
            list->push_back(made);
        } catch (...) {
            // Growing the list can throw. Nothing owns the request yet, so it is freed before the
            // exception goes on.
            delete made;
            throw;
        }
        *request = made;
        return JResult::SUCCESS;
    });
}

int32_t JEventRequestManager::CreateBreakpointRequest(const JLocation* location,
                                                      JBreakpointRequest** request) {
    if (!location) return Refuse(request);
    return Create(request, [&] { return new JBreakpointRequest(m_vm, location); });
}

int32_t JEventRequestManager::CreateStepRequest(const JThreadReference* thread, int32_t size, int32_t depth,
                                                JStepRequest** request) {
    if (!thread) return Refuse(request);
    return Create(request, [&] { return new JStepRequest(m_vm, thread, size, depth); });
}

// A null type is not refused here, unlike a null location, thread or field; it is passed on to
// JExceptionRequest as it is.
int32_t JEventRequestManager::CreateExceptionRequest(const JReferenceType* type, bool notifyCaught,
                                                     bool notifyUncaught, JExceptionRequest** request) {
    return Create(request, [&] { return new JExceptionRequest(m_vm, type, notifyCaught, notifyUncaught); });
}

int32_t JEventRequestManager::CreateFieldAccessRequest(const JField* field, JFieldAccessRequest** request) {
    if (!field) return Refuse(request);
    return Create(request, [&] { return new JFieldAccessRequest(m_vm, field); });
}

int32_t JEventRequestManager::CreateFieldModificationRequest(const JField* field,
                                                             JFieldModificationRequest** request) {
    if (!field) return Refuse(request);
    return Create(request, [&] { return new JFieldModificationRequest(m_vm, field); });
}

// With no argument to refuse, a null out pointer is left to Create, as in the creations below.
int32_t JEventRequestManager::CreateMethodEntryRequest(JMethodEntryRequest** request) {
    return Create(request, [&] { return new JMethodEntryRequest(m_vm); });
}

int32_t JEventRequestManager::CreateMethodExitRequest(JMethodExitRequest** request) {
    return Create(request, [&] { return new JMethodExitRequest(m_vm); });
}

int32_t JEventRequestManager::CreateClassPrepareRequest(JClassPrepareRequest** request) {
    return Create(request, [&] { return new JClassPrepareRequest(m_vm); });
}

int32_t JEventRequestManager::CreateClassUnloadRequest(JClassUnloadRequest** request) {
    return Create(request, [&] { return new JClassUnloadRequest(m_vm); });
}

int32_t JEventRequestManager::CreateThreadStartRequest(JThreadStartRequest** request) {
    return Create(request, [&] { return new JThreadStartRequest(m_vm); });
}

int32_t JEventRequestManager::CreateThreadDeathRequest(JThreadDeathRequest** request) {
    return Create(request, [&] { return new JThreadDeathRequest(m_vm); });
}

int32_t JEventRequestManager::DeleteEventRequest(JEventRequest* request) {
    return UnderSharedMirrorLock(this, [&] {
        // Found by address before it is touched: a request of another manager, or one deleted already, must
        // be neither disabled nor freed here.
        std::vector<JEventRequest*>* list = ListHolding(request);
        if (!list) return JDWPError::ILLEGAL_ARGUMENT;
        // Disable enters UnderSharedMirrorLock again inside this call, so that must remain
        // possible on one thread. If it fails, the request stays filed and alive, and the deletion
        // can be tried again.
        if (int32_t result = request->Disable()) return result;
        list->erase(std::remove(list->begin(), list->end(), request), list->end());
        delete request;
        return JResult::SUCCESS;
    });
}

// Stops at the first failure, with the requests before it already gone. For A, B, A the first two
// are deleted and the second A gives ILLEGAL_ARGUMENT, as it is in no list any more. The lock is
// taken anew for each request, not once for the whole list.
int32_t JEventRequestManager::DeleteEventRequests(const std::list<JEventRequest*>& requests) {
    for (JEventRequest* request : requests)
        if (int32_t result = DeleteEventRequest(request)) return result;
    return JResult::SUCCESS;
}

int32_t JEventRequestManager::DeleteAllBreakpoints() {
    return UnderSharedMirrorLock(this, [&] {
        // Cannot be null: the constructor sets up a list for breakpoints.
        std::vector<JEventRequest*>& breakpoints = *ListOf(JEventKind::BREAKPOINT);
        while (!breakpoints.empty()) {
            JEventRequest* request = breakpoints.front();
            // A failure ends the loop with this breakpoint and those after it still filed; the
            // earlier ones are gone.
            if (int32_t result = request->Disable()) return result;
            breakpoints.erase(breakpoints.begin());
            delete request;
        }
        return JResult::SUCCESS;
    });
}

// The map holds bare pointers, so an entry has to be removed before its request is freed.
int32_t JEventRequestManager::AddToReqIDMap(int32_t id, JEventRequest* request) {
    return Guarded([&] { return m_requestIDs->Add(id, request); });
}

bool JEventRequestManager::FindRequestFromIDMap(int32_t id, JEventRequest** request) const {
    return m_requestIDs->Find(id, request);
}

int32_t JEventRequestManager::RemoveRequestFromIDMap(int32_t id) {
    return m_requestIDs->Remove(id);
}
