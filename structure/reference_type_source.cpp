/*
 * Fetches the type's source text through JKivExtension once and hands it to the facts, which own
 * it from then on; a failed fetch stores nothing.
 */
#include <cstdlib>

#include "structure/reference_type_facts.h"
#include "zjdwp/constants.h"
#include "zjdwp/source.h"
#include "zjdwp/types.h"

int32_t JReferenceType::InitSourceCode() {
    return FetchFact(&Facts::sourceCodeKnown, [&](Facts& facts) {
        wchar_t* text = nullptr;
        if (int32_t result = JKivExtension::GetSourceCode(this, &text)) return result;
        facts.sourceCode.reset(text);
        return JResult::SUCCESS;
    });
}
