/*
 * Sets the editor's data breakpoints as field requests in the debuggee and finds the breakpoint
 * again when one of them fires. Info gives the editor a data ID for a variable, and Set later
 * receives such IDs and has Add resolve each to a unit and field and arm one or two requests. Set
 * replaces everything: the old requests are deleted first. m_byRequest maps each request to its
 * watch's position in m_watches, so the two are filled and cleared together, and HitOf relies on
 * that.
 */
#include "tools/dap/data_watches.h"

#include "tools/dap/breakpoint_book.h"
#include "tools/dap/library_objects.h"
#include "tools/dap/text.h"

namespace zdap {

// Leaves dataId unset, which in the protocol tells the editor that no data breakpoint is possible
// here; the description says why.
DataBreakpointInfoBody DataWatches::Nothing(const std::string& why) {
    DataBreakpointInfoBody body;
    body.description = why;
    return body;
}

DataBreakpointInfoBody DataWatches::Info(Unit& unit, JField& field) const {
    const std::string variable = unit.displayName + "." + Utf8(field.m_name);
    if (!m_vm->m_canWatchFieldAccess && !m_vm->m_canWatchFieldModification)
        return Nothing("the debuggee cannot watch variables");
    DataBreakpointInfoBody body;
    // Add takes this ID apart again, so the two must agree on the form: the signature, a '#', then
    // the field's name.
    body.dataId = unit.signature + "#" + Utf8(field.m_name);
    body.description = variable;
    // Offers only what the debuggee can do; "readWrite" needs both abilities, because Add makes a
    // separate request for each.
    if (m_vm->m_canWatchFieldAccess) body.accessTypes.push_back("read");
    if (m_vm->m_canWatchFieldModification) body.accessTypes.push_back("write");
    if (m_vm->m_canWatchFieldAccess && m_vm->m_canWatchFieldModification)
        body.accessTypes.push_back("readWrite");
    return body;
}

// Every failure returns a breakpoint with a message and without the verified mark, so one refused
// watch doesn't stop Set from handling the others.
Breakpoint DataWatches::Add(const DataBreakpoint& asked) {
    Breakpoint breakpoint;
    const size_t hash = asked.dataId.rfind('#');
    Unit* unit = nullptr;
    JField* field = nullptr;
    if (hash != std::string::npos) {
        const std::string signature = asked.dataId.substr(0, hash);
        // The ID is resolved afresh against the units the catalog gives now, so no unit or field
        // pointer has to be kept from the time of Info.
        for (Unit* candidate : m_units.All())
            if (candidate->signature == signature) unit = candidate;
        if (unit) unit->type->FieldByName(Wide(asked.dataId.substr(hash + 1)).c_str(), &field);
    }
    if (!unit || !field) {
        breakpoint.message = "no loaded unit has the variable " + asked.dataId;
        return breakpoint;
    }
    const std::string access = asked.accessType.value_or("write");
    const bool reads = access == "read" || access == "readWrite";
    const bool writes = access == "write" || access == "readWrite";
    std::optional<int32_t> count;
    // A blank condition counts as none; text that isn't a valid count is refused rather than
    // ignored, since the watch would otherwise stop at the first hit.
    if (asked.hitCondition && !Trim(*asked.hitCondition).empty()) {
        count = BreakpointBook::ParseHitCount(*asked.hitCondition);
        if (!count) {
            breakpoint.message =
                "a hit count is a number N of 1 or more, not \"" + *asked.hitCondition + "\"";
            return breakpoint;
        }
    }
    if (!reads && !writes) {
        breakpoint.message = "the access type is read, write or readWrite, not " + access;
        return breakpoint;
    }
    if ((reads && !m_vm->m_canWatchFieldAccess) || (writes && !m_vm->m_canWatchFieldModification)) {
        breakpoint.message = std::string("the debuggee cannot watch ") + (reads ? "reads" : "writes");
        return breakpoint;
    }
    Watch watch;
    watch.id = m_nextId();
    watch.variable = unit->displayName + "." + Utf8(field->m_name);
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    // Configures the request before enabling it, so that no event can arrive under the wrong
    // policy or without its count. A request that fails is deleted here and never joins
    // watch.requests, so the clean-up further down doesn't delete it a second time.
    const auto arm = [&](JEventRequest* request) {
        int32_t result = request->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
        if (result == JResult::SUCCESS && count) result = request->AddCountFilter(*count);
        if (result == JResult::SUCCESS) result = request->Enable();
        if (result != JResult::SUCCESS) {
            manager->DeleteEventRequest(request);
            breakpoint.message = Failure("the watch of " + watch.variable + " was refused", result);
            return false;
        }
        watch.requests.push_back(request);
        return true;
    };
    bool armed = true;
    if (reads) {
        JFieldAccessRequest* request = nullptr;
        const int32_t result = manager->CreateFieldAccessRequest(field, &request);
        armed = result == JResult::SUCCESS ? arm(request) : false;
        // Only a failed creation is reported here; when arm failed it has already left its own
        // message.
        if (result != JResult::SUCCESS)
            breakpoint.message = Failure("the watch of " + watch.variable, result);
    }
    // Skipped once the read request has failed, which keeps that first message for the editor.
    if (armed && writes) {
        JFieldModificationRequest* request = nullptr;
        const int32_t result = manager->CreateFieldModificationRequest(field, &request);
        armed = result == JResult::SUCCESS ? arm(request) : false;
        if (result != JResult::SUCCESS)
            breakpoint.message = Failure("the watch of " + watch.variable, result);
    }
    // A readWrite watch is all or nothing: if reads were armed but writes refused, the read
    // request is withdrawn, or it would fire with no breakpoint to belong to.
    if (!armed) {
        for (JEventRequest* request : watch.requests) manager->DeleteEventRequest(request);
        return breakpoint;
    }
    breakpoint.id = watch.id;
    breakpoint.verified = true;
    breakpoint.message = watch.variable;
    // The size before push_back is the position the new watch will get: with two watches present,
    // its requests map to 2, which then holds it. This loop must also run before the move empties
    // watch.
    for (JEventRequest* request : watch.requests) m_byRequest[request] = m_watches.size();
    m_watches.push_back(std::move(watch));
    return breakpoint;
}

std::vector<Breakpoint> DataWatches::Set(const std::vector<DataBreakpoint>& asked) {
    // The requests are deleted before the lists are cleared, because the lists hold the only
    // pointers to them kept here.
    for (Watch& watch : m_watches)
        for (JEventRequest* request : watch.requests)
            m_vm->m_eventRequestManager->DeleteEventRequest(request);
    m_watches.clear();
    m_byRequest.clear();
    std::vector<Breakpoint> answered;
    for (const DataBreakpoint& wanted : asked) answered.push_back(Add(wanted));
    return answered;
}

// Gives nothing for a request that isn't one of these watches, so a caller can ask about any
// request. The hit is a copy and outlives a later Set.
std::optional<DataWatches::Hit> DataWatches::HitOf(const JEventRequest* request) const {
    const auto found = m_byRequest.find(request);
    if (found == m_byRequest.end()) return std::nullopt;
    const Watch& watch = m_watches[found->second];
    return Hit{watch.id, watch.variable};
}

}  // namespace zdap
