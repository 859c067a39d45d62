#include <cstdlib>

#include "core/facts_lock.h"
#include "zjdwp/constants.h"
#include "zjdwp/source.h"
#include "zjdwp/types.h"

void JReferenceType::FreeSourceText::operator()(wchar_t* text) const {
    std::free(text);
}

int32_t JReferenceType::InitSourceCode() {
    zjdwp::FactsLock facts(this);
    if (m_sourceCodeKnown) return JResult::SUCCESS;
    wchar_t* text = nullptr;
    if (int32_t result = JKivExtension::GetSourceCode(this, &text)) return result;
    m_sourceCode.reset(text);
    m_sourceCodeKnown = true;
    return JResult::SUCCESS;
}
