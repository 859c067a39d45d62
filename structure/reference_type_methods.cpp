/*
 * Fetches a type's methods and gathers their line locations, and answers lookups from both.
 * InitMethods comes first in every path, since the line locations are collected by asking each
 * kept method for its line table. Lists handed to callers are new ones that do not own their
 * elements, so methods and locations stay with the mirror.
 */
#include <memory>

#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "structure/reference_type_facts.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

int32_t JReferenceType::ReadMethod(JDWPReader& in, JMethodList* methods) const {
    uint8_t methodID[8] = {};
    wchar_t* name = nullptr;
    wchar_t* signature = nullptr;
    int32_t modifiers = 0;
    in.ReadMethodID(methodID);
    in.ReadString(&name);
    // Each text gets an owner before the next read, so an early return or an exception frees it.
    OwnedText ownedName(name);
    in.ReadString(&signature);
    OwnedText ownedSignature(signature);
    in.ReadInt(&modifiers);
    // One check covers all four reads; nothing is built from their values before it.
    if (in.Result()) return in.Result();
    // The owners still hold both texts while the method is built, so an exception here frees them.
    // They let go only once the method exists.
    std::unique_ptr<JMethod> method(new JMethod(m_vm, m_typeTag, m_refTypeID, methodID, ownedName.get(),
                                                ownedSignature.get(), modifiers));
    ownedName.release();
    ownedSignature.release();
    method->m_declaringType = this;
    // The list may throw while it grows, so the method's own pointer is released only after the
    // list has taken it.
    methods->push_back(method.get());
    method.release();
    return JResult::SUCCESS;
}

int32_t JReferenceType::InitMethods() {
    return FetchFact(&Facts::methodsKnown, [&](Facts& facts) {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_Methods, &reply)) return result;
        JDWPReader in(this, reply.get());
        // Owns the methods read so far, so a reply cut short leaves nothing behind.
        auto methods = std::make_unique<JMethodList>(true);
        if (int32_t result = in.ReadList([&] { return ReadMethod(in, methods.get()); })) return result;
        facts.methods = std::move(methods);
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::Methods(JMethodList** methods) {
    *methods = nullptr;
    if (int32_t result = InitMethods()) return result;
    return Guarded([&] {
        auto copy = std::make_unique<JMethodList>(false);
        for (JMethod* method : *m_facts->methods) copy->push_back(method);
        *methods = copy.release();
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::MethodByID(const uint8_t* methodID, JMethod** method) {
    *method = nullptr;
    if (int32_t result = InitMethods()) return result;
    for (JMethod* candidate : *m_facts->methods) {
        if (IsEqualMethodID(candidate->MethodID(), methodID)) {
            *method = candidate;
            return JResult::SUCCESS;
        }
    }
    return JDWPError::INVALID_METHODID;
}

// A method whose line table cannot be had adds nothing. The list is kept only when every method's table
// was had: a table that failed for a passing reason (a lost reply) is asked for again next time.
int32_t JReferenceType::InitLineLocations() {
    // ReadLineLocations takes this same lock again through InitMethods, so the lock has to let its
    // holder in a second time.
    return UnderSharedMirrorLock(this, [&] { return ReadLineLocations(); });
}

int32_t JReferenceType::ReadLineLocations() {
    if (int32_t result = InitMethods()) return result;
    Facts& facts = *m_facts;  // made with the methods
    if (facts.lineLocationsKnown) return JResult::SUCCESS;
    return Guarded([&] {
        auto locations = std::make_unique<JLocationList>(false);
        bool everyTable = true;
        for (JMethod* method : *m_facts->methods) {
            if (method->InitLineTable() != JResult::SUCCESS) {
                // The call still succeeds with what it has. If the second of three methods fails,
                // the list holds the first and third methods' locations, and the flag stays false
                // so that the next call builds the list anew.
                everyTable = false;
                continue;
            }
            for (JLocation* location : *method->m_lineLocations) locations->push_back(location);
        }
        facts.lineLocations = std::move(locations);
        facts.lineLocationsKnown = everyTable;
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::AllLineLocations(JLocationList** locations) {
    *locations = nullptr;
    if (int32_t result = InitLineLocations()) return result;
    return Guarded([&] {
        auto copy = std::make_unique<JLocationList>(false);
        for (JLocation* location : *m_facts->lineLocations) copy->push_back(location);
        *locations = copy.release();
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::LocationsOfLine(int32_t line, JLocation** location) {
    *location = nullptr;
    if (int32_t result = InitMethods()) return result;
    // The methods are searched in the debuggee's order and the first with a location for the line
    // wins. A method whose lookup fails for any reason is passed over, so INVALID_LOCATION can
    // also hide a failed fetch.
    for (JMethod* method : *m_facts->methods)
        if (method->FindLocationByLineNumber(line, location) == JResult::SUCCESS) return JResult::SUCCESS;
    return JDWPError::INVALID_LOCATION;
}
