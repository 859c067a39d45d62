// The one factory of values: the right value mirror for what the wire says of a value (its tag and its
// object ID or bits) and the value kind its declared type names.
#pragma once

#include <cstdint>

#include "core/wire_value.h"

class JValue;
class JVirtualMachine;

namespace zjdwp {

class ValueFactory {
  public:
    // A value of a built-in kind is a Zemlo value, whatever its tag; otherwise the tag decides. Threads,
    // thread groups and class loaders are not mirrored as values: NOT_IMPLEMENTED. Nothing is asked.
    static int32_t Make(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID,
                        JValue** value);
    // A value as the reader read it, made by the type it was declared with: a primitive tag makes a primitive
    // value, a declared built-in kind a Zemlo value. An object declared as any object at all (or whose
    // declaration is not known: a null signature) may still be of a built-in kind: its class is asked for,
    // once, and it is a Zemlo value when the class is a pseudo-class; when that cannot be asked it stays an
    // ordinary object. No other declaration can hold a pseudo-object, so nothing else is asked.
    static int32_t MakeDeclared(JVirtualMachine* vm, const WireValue& wire, const wchar_t* declared,
                                JValue** value);
    // The value of a built-in kind (1 to 26) for a pseudo-object; nothing is asked of the debuggee.
    // NOT_IMPLEMENTED for any other kind, and *value is left alone.
    static int32_t MakeZemlo(JVirtualMachine* vm, uint8_t kind, const uint8_t* objectID, JValue** value);
    // What the writer sends for the value: its tag and its object ID or bits. A value whose tag says
    // primitive but that is no primitive value (a host's own class) gets no tag at all, which the writer
    // refuses with INVALID_TAG: nothing of it is sent.
    static WireValue WireOf(const JValue& value);
};

}  // namespace zjdwp
