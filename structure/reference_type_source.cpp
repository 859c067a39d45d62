/*
 * Fetches a type's source text through JKivExtension and keeps it in m_sourceCode; the text is
 * plain allocated memory, so FreeSourceText releases it with std::free.
 */
#include <cstdlib>

#include "core/fetch_once.h"
#include "zjdwp/constants.h"
#include "zjdwp/source.h"
#include "zjdwp/types.h"

void JReferenceType::FreeSourceText::operator()(wchar_t* text) const {
    std::free(text);
}

int32_t JReferenceType::InitSourceCode() {
    return zjdwp::FetchOnce(this, m_sourceCodeKnown, [&] {
        wchar_t* text = nullptr;
        if (int32_t result = JKivExtension::GetSourceCode(this, &text)) return result;
        m_sourceCode.reset(text);
        return JResult::SUCCESS;
    });
}
