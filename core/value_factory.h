// The one factory of values: the right value mirror for a tag, a value kind and an object ID.
#pragma once

#include <cstdint>

class JValue;
class JVirtualMachine;

namespace zjdwp {

class ValueFactory {
  public:
    // A value of a built-in kind is a Zemlo value, whatever its tag; otherwise the tag decides. Threads,
    // thread groups, class loaders and primitives are not mirrored as values: NOT_IMPLEMENTED.
    static int32_t Make(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID,
                        JValue** value);
    // The value of a built-in kind (1 to 26) for a pseudo-object; nothing is asked of the debuggee.
    // NOT_IMPLEMENTED for any other kind, and *value is left alone.
    static int32_t MakeZemlo(JVirtualMachine* vm, uint8_t kind, const uint8_t* objectID, JValue** value);
};

}  // namespace zjdwp
