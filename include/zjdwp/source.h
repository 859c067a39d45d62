// The source text of a unit, which the debuggee offers through a command set of its own.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"
#include "zjdwp/protocol.h"

class JReferenceType;

// No instances: the command set's constants and the calls that send it.
class ZJDWP_API JKivExtension {
  public:
    // The debuggee's own command set.
    ZJDWP_COMMAND_SET(Kiv, ZJDWP_KIV_COMMANDS)

    JKivExtension() = delete;

    // A new copy of the unit's source text, which the caller frees. The text is fetched once per unit; on
    // failure *text is null and the debuggee's error, INTERNAL for a short reply or VM_DEAD for a lost
    // connection is answered, and the next call asks again.
    static int32_t SourceCode(JReferenceType* type, wchar_t** text);

  private:
    friend class JReferenceType;

    // The text as the debuggee sends it, newly allocated; null on failure.
    static int32_t GetSourceCode(const JReferenceType* type, wchar_t** text);
};
