// The debugger's event requests (EventRequest.Set): their modifiers, read from the wire, and the test of
// an event against them, applied in the order the debugger gave them as a JVM applies them.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/zsim/program.h"
#include "tools/zsim/wire/packet_io.h"
#include "tools/zsim/wire/type_table.h"

namespace zsim {

// Where and what an event is: what the modifiers test, and what its packet carries.
struct EventPoint {
    uint8_t kind = 0;
    int session = 0;                 // 0 for none (VM_DEATH)
    const TypeInfo* type = nullptr;  // the location's class, the prepared class, the field's class
    WireLocation location;           // of the thread's innermost frame, when it has one
    bool hasLocation = false;
    size_t depth = 0;  // the session's frame count
    const ExceptionDecl* exception = nullptr;
    bool caught = false;
    WireLocation catchLocation;  // all zero when uncaught
    uint64_t exceptionObject = 0;
    const Field* field = nullptr;
    uint64_t valueObject = 0;  // FIELD_MODIFICATION: the value to be
};

struct Modifier {
    uint8_t kind = 0;
    int32_t count = 0;      // Count: what is left
    uint64_t id = 0;        // ThreadOnly: thread; ClassOnly: class; ExceptionOnly: class (0: any);
                            // FieldOnly: class; Step: thread; InstanceOnly: object
    uint64_t field = 0;     // FieldOnly
    std::string pattern;    // ClassMatch, ClassExclude, SourceNameMatch
    WireLocation location;  // LocationOnly
    bool caught = false;    // ExceptionOnly
    bool uncaught = false;
    int32_t stepSize = 0;  // Step
    int32_t stepDepth = 0;
    size_t stepFrom = 0;  // Step: the frame count of the session when it was set or last reported
};

struct EventRequest {
    int32_t id = 0;
    uint8_t kind = 0;
    uint8_t policy = 0;
    std::vector<Modifier> modifiers;
};

// Reads the modifiers of an EventRequest.Set (after the command's kind and policy bytes are read by it):
// SUCCESS, or the JDWP error the debugger is answered for a count below 0, a Count of none or a modifier of
// no known layout. Whether what they name exists is the command's to check.
int32_t ReadModifiers(In& in, EventRequest* request);

struct EventHit {
    uint8_t kind = 0;
    int32_t requestId = 0;
};

class EventRequests {
  public:
    int32_t Add(EventRequest request);
    // False when no request of the kind has the ID.
    bool Clear(uint8_t kind, int32_t id);
    void ClearBreakpoints();
    void ClearAll();
    bool HasStep(uint64_t thread) const;

    // The requests of the point's kind that it passes, in the order they were set; raises `policy` to the
    // strongest of theirs.
    void Match(const EventPoint& point, std::vector<EventHit>* hits, uint8_t* policy);

  private:
    mutable std::mutex m_mutex;
    int32_t m_next = 1;                    // guarded by m_mutex
    std::vector<EventRequest> m_requests;  // guarded by m_mutex
};

// Whether the point passes one request's modifiers; counts and steps are updated as they are passed.
bool Passes(EventRequest& request, const EventPoint& point);

}  // namespace zsim
