// Event requests: what the debuggee is asked to report. The request manager makes every request, owns it
// and deletes it; the host narrows a request with filters and a suspend policy, then enables it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "zjdwp/export.h"
#include "zjdwp/locations.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/wire.h"

class JDWPCommand;
class JField;
class JLocation;
class JReferenceType;
class JThreadReference;

namespace zjdwp {
struct ModifierInfo;
template <class Value>
class JObjectMap;
}  // namespace zjdwp

// Enable sends EventRequest.Set with the request's modifiers in the order they were added (a count filter
// always last) and files the debuggee's request ID in the request-ID map; Disable sends EventRequest.Clear
// and takes the ID out again. A disabled request can be enabled again and gets a new ID.
class ZJDWP_API JEventRequest : public JMirror {
  public:
    ZJDWP_COMMAND_SET(EventRequest, ZJDWP_EVENT_REQUEST_COMMANDS)

    JEventRequest(const JEventRequest&) = delete;
    JEventRequest& operator=(const JEventRequest&) = delete;

    // A JSuspendPolicy value (NONE, EVENT_THREAD, ALL; anything else is ILLEGAL_ARGUMENT). EVENT_ENABLED
    // while the request is enabled, and nothing changes.
    int32_t SetSuspendPolicy(int32_t policy);
    // Reports only the count-th event, once; a later count replaces an earlier one. ILLEGAL_ARGUMENT for a
    // count below 1, EVENT_ENABLED while enabled.
    int32_t AddCountFilter(int32_t count);
    // Nothing is sent when the request is enabled already (or, for Disable, not enabled). On failure the
    // request keeps its state and its place in the request-ID map.
    int32_t Enable();
    int32_t Disable();

    bool IsEnabled() const { return m_enabled; }
    uint8_t EventKind() const { return m_eventKind; }
    int32_t SuspendPolicy() const { return m_suspendPolicy; }
    // The debuggee's ID of the last successful Enable; -1 before the first.
    int32_t RequestID() const { return m_requestID; }

  protected:
    JEventRequest(JVirtualMachine* vm, uint8_t eventKind, uint8_t suspendPolicy);
    ~JEventRequest() override;

    // Filters are kept in the order they were added and take effect at the next Enable; they do not look
    // at the enabled flag. ILLEGAL_ARGUMENT for a null thread or type, INVALID_STRING for a null pattern.
    int32_t AddThreadFilter(const JThreadReference* thread);
    int32_t AddClassFilter(const JReferenceType* type);
    // A class name pattern, exact or with a leading or trailing '*'.
    int32_t AddClassFilter(const wchar_t* pattern);
    int32_t AddClassExclusionFilter(const wchar_t* pattern);
    // The request takes the modifier over.
    void AddModifier(std::unique_ptr<zjdwp::ModifierInfo> modifier);

  private:
    friend class JEventRequestManager;

    int32_t AddPattern(uint8_t modKind, const wchar_t* pattern);
    // One modifier after its modKind byte; INTERNAL for a kind that is never sent.
    int32_t WriteModifier(JDWPCommand* command, const zjdwp::ModifierInfo* modifier) const;
    // The modifiers announced in EventRequest.Set: the list, and the count filter when there is one.
    int32_t ModifierCount() const;
    int32_t SendClear(int32_t requestID) const;

    bool m_enabled = false;
    int32_t m_suspendPolicy;
    int32_t m_requestID = -1;
    std::vector<std::unique_ptr<zjdwp::ModifierInfo>> m_modifiers;
    uint8_t m_eventKind;
    int32_t m_count = -1;  // -1: no count filter
};

// Stops a thread when it reaches the location.
class ZJDWP_API JBreakpointRequest : public JEventRequest, public JILocatable {
  public:
    using JEventRequest::AddThreadFilter;

    // A new location holding a copy of the request's; the caller releases it with Dispose.
    int32_t Location(JLocation** location) override;

  private:
    friend class JEventRequestManager;
    JBreakpointRequest(JVirtualMachine* vm, const JLocation* location);
    ~JBreakpointRequest() override = default;

    JDWPLocation m_location;
};

// One step of the thread, of a JStepSize and a JStepDepth.
class ZJDWP_API JStepRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    using JEventRequest::AddClassFilter;

    // A new mirror of the stepping thread; the caller releases it with Dispose.
    int32_t Thread(JThreadReference** thread) const;

  private:
    friend class JEventRequestManager;
    JStepRequest(JVirtualMachine* vm, const JThreadReference* thread, int32_t size, int32_t depth);
    ~JStepRequest() override = default;

    int32_t m_size;
    int32_t m_depth;
    uint8_t m_threadID[8] = {};
};

// Exceptions of one type (and its subclasses), or of every type.
class ZJDWP_API JExceptionRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    using JEventRequest::AddClassFilter;

    // The registry's mirror of the exception type; INVALID_CLASS when every type is reported.
    int32_t ExceptionType(JReferenceType** type) const;

  private:
    friend class JEventRequestManager;
    // A null type asks for exceptions of every type.
    JExceptionRequest(JVirtualMachine* vm, const JReferenceType* type, bool notifyCaught,
                      bool notifyUncaught);
    ~JExceptionRequest() override = default;

    bool m_notifyCaught;
    bool m_notifyUncaught;
    bool m_hasType;
    uint8_t m_typeTag;
    uint8_t m_typeID[8] = {};
};

class ZJDWP_API JMethodEntryRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    using JEventRequest::AddClassFilter;
    using JEventRequest::AddThreadFilter;

  private:
    friend class JEventRequestManager;
    explicit JMethodEntryRequest(JVirtualMachine* vm);
    ~JMethodEntryRequest() override = default;
};

class ZJDWP_API JMethodExitRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    using JEventRequest::AddClassFilter;
    using JEventRequest::AddThreadFilter;

  private:
    friend class JEventRequestManager;
    explicit JMethodExitRequest(JVirtualMachine* vm);
    ~JMethodExitRequest() override = default;
};

class ZJDWP_API JClassPrepareRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    using JEventRequest::AddClassFilter;

  private:
    friend class JEventRequestManager;
    explicit JClassPrepareRequest(JVirtualMachine* vm);
    ~JClassPrepareRequest() override = default;
};

// An unloaded class has no mirror to filter by: patterns only.
class ZJDWP_API JClassUnloadRequest : public JEventRequest {
  public:
    using JEventRequest::AddClassExclusionFilter;
    int32_t AddClassFilter(const wchar_t* pattern) { return JEventRequest::AddClassFilter(pattern); }

  private:
    friend class JEventRequestManager;
    explicit JClassUnloadRequest(JVirtualMachine* vm);
    ~JClassUnloadRequest() override = default;
};

class ZJDWP_API JThreadStartRequest : public JEventRequest {
  public:
    using JEventRequest::AddThreadFilter;

  private:
    friend class JEventRequestManager;
    explicit JThreadStartRequest(JVirtualMachine* vm);
    ~JThreadStartRequest() override = default;
};

class ZJDWP_API JThreadDeathRequest : public JEventRequest {
  public:
    using JEventRequest::AddThreadFilter;

  private:
    friend class JEventRequestManager;
    explicit JThreadDeathRequest(JVirtualMachine* vm);
    ~JThreadDeathRequest() override = default;
};

// A watchpoint on one field: the base of the access and the modification request.
class ZJDWP_API JFieldRequest : public JEventRequest {
  protected:
    JFieldRequest(JVirtualMachine* vm, uint8_t eventKind, const JField* field);
    ~JFieldRequest() override = default;

  private:
    uint8_t m_declaringTypeTag;
    uint8_t m_declaringTypeID[8] = {};
    uint8_t m_fieldID[8] = {};
};

class ZJDWP_API JFieldAccessRequest : public JFieldRequest {
  private:
    friend class JEventRequestManager;
    JFieldAccessRequest(JVirtualMachine* vm, const JField* field);
    ~JFieldAccessRequest() override = default;
};

class ZJDWP_API JFieldModificationRequest : public JFieldRequest {
  private:
    friend class JEventRequestManager;
    JFieldModificationRequest(JVirtualMachine* vm, const JField* field);
    ~JFieldModificationRequest() override = default;
};

// The only factory and owner of a virtual machine's event requests; read it from
// JVirtualMachine::m_eventRequestManager. Creation sends nothing: a new request is disabled, suspends ALL
// and holds only the modifier its kind needs. Requests live until they are deleted here or the virtual
// machine is disposed of.
class ZJDWP_API JEventRequestManager : public JMirror {
  public:
    JEventRequestManager(const JEventRequestManager&) = delete;
    JEventRequestManager& operator=(const JEventRequestManager&) = delete;

    // ILLEGAL_ARGUMENT for a null location, thread or field; *request is null on any failure.
    int32_t CreateBreakpointRequest(const JLocation* location, JBreakpointRequest** request);
    int32_t CreateStepRequest(const JThreadReference* thread, int32_t size, int32_t depth,
                              JStepRequest** request);
    // A null type asks for exceptions of every type.
    int32_t CreateExceptionRequest(const JReferenceType* type, bool notifyCaught, bool notifyUncaught,
                                   JExceptionRequest** request);
    int32_t CreateFieldAccessRequest(const JField* field, JFieldAccessRequest** request);
    int32_t CreateFieldModificationRequest(const JField* field, JFieldModificationRequest** request);
    int32_t CreateMethodEntryRequest(JMethodEntryRequest** request);
    int32_t CreateMethodExitRequest(JMethodExitRequest** request);
    int32_t CreateClassPrepareRequest(JClassPrepareRequest** request);
    int32_t CreateClassUnloadRequest(JClassUnloadRequest** request);
    int32_t CreateThreadStartRequest(JThreadStartRequest** request);
    int32_t CreateThreadDeathRequest(JThreadDeathRequest** request);

    // Disables the request (EventRequest.Clear when it is enabled) and deletes it. A failed Disable is
    // returned and the request stays as it was; a request this manager does not hold is ILLEGAL_ARGUMENT
    // and left alone.
    int32_t DeleteEventRequest(JEventRequest* request);
    // Deletes each request in list order and stops at the first failure, which it returns: the requests
    // before it are deleted, the rest untouched. The list itself is not changed.
    int32_t DeleteEventRequests(const std::list<JEventRequest*>& requests);
    // Disables and deletes every breakpoint request, oldest first, one EventRequest.Clear per enabled one.
    // A failure stops the walk: the requests not yet deleted stay, the failing one first.
    int32_t DeleteAllBreakpoints();

  private:
    friend class JVirtualMachine;

    // The requests of one event kind, oldest first.
    struct KindList {
        uint8_t eventKind;
        std::vector<JEventRequest*> requests;
    };

    explicit JEventRequestManager(JVirtualMachine* vm);
    // Deletes every request without disabling it: nothing is sent.
    ~JEventRequestManager() override;

    // Request ID -> request, for the events that carry the ID. An ID already present keeps its request.
    int32_t AddToReqIDMap(int32_t id, JEventRequest* request);
    bool FindRequestFromIDMap(int32_t id, JEventRequest** request) const;
    int32_t RemoveRequestFromIDMap(int32_t id);

    // The list of the kind; null for a kind no request has.
    std::vector<JEventRequest*>* ListOf(uint8_t eventKind);
    // The list that holds the request, found by its address alone; null when none does.
    std::vector<JEventRequest*>* ListHolding(const JEventRequest* request);
    // Makes the request and appends it to the list of its kind.
    template <class Request, class Make>
    int32_t Create(Request** request, Make make);

    std::vector<KindList> m_lists;
    std::unique_ptr<zjdwp::JObjectMap<JEventRequest*>> m_requestIDs;
};
