#include <cstdlib>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

void JEvent::FreeText::operator()(wchar_t* text) const {
    std::free(text);
}

int32_t JEvent::Request(JEventRequest** request) const {
    *request = nullptr;
    // An ID in no map is no fault: unasked events carry 0, and a request may have been deleted since.
    FindFromEvtReqMap(m_requestID, request);
    return JResult::SUCCESS;
}

int32_t JEvent::MakeThread(const uint8_t* threadID, JThreadReference** thread) const {
    *thread = nullptr;
    return Guarded([&] {
        *thread = new JThreadReference(m_vm, threadID);
        return JResult::SUCCESS;
    });
}
