// What a reference type's mirror fetches once and keeps, apart from the mirror: made with the first fact.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/fetch_once.h"
#include "core/shared_mirror_lock.h"
#include "core/text.h"
#include "core/type_registry.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

struct JReferenceType::Facts {
    bool modifiersKnown = false;
    int32_t modifiers = 0;
    bool sourceNameKnown = false;
    zjdwp::OwnedText sourceName;
    bool fieldsKnown = false;
    std::unique_ptr<JFieldList> fields;  // owns its fields
    bool methodsKnown = false;
    std::unique_ptr<JMethodList> methods;  // owns its methods
    bool lineLocationsKnown = false;
    std::unique_ptr<JLocationList> lineLocations;  // the methods' line tables own the locations
    bool sourceCodeKnown = false;
    zjdwp::OwnedText sourceCode;
};

template <class Fetch>
int32_t JReferenceType::FetchFact(bool Facts::*known, Fetch&& fetch) {
    return zjdwp::UnderSharedMirrorLock(this, [&] {
        // Made under the lock that the fetches share, so that two threads make them once. A mirror of a
        // listing's arena is destroyed at the end only when it holds something: the registry is told.
        if (!m_facts) {
            std::unique_ptr<Facts> made(new (std::nothrow) Facts);
            if (!made || (m_inArena && !zjdwp::TypeRegistry::Of(*m_vm).NoteHolding(this)))
                return JDWPError::OUT_OF_MEMORY;
            m_facts = made.release();
        }
        return zjdwp::FetchOnce(this, m_facts->*known, [&] { return fetch(*m_facts); });
    });
}
