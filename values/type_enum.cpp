#include "zjdwp/type_enum.h"
#include "core/text.h"
#include "values/builtin_kinds.h"
#include "zjdwp/mirror.h"
#include "zjdwp/types.h"

namespace zjdwp {

const wchar_t* BuiltInSignature(uint8_t kind) {
    for (const BuiltInKind& entry : kBuiltInKinds)
        if (entry.kind == kind) return entry.signature;
    return nullptr;
}

}  // namespace zjdwp

uint8_t JMirror::GetZemloTypeEnum(const wchar_t* signature) {
    // Every built-in kind's signature starts with the header: most signatures are told apart by it alone.
    if (!signature || !zjdwp::StartsWithFolded(signature, s_builtInTypeHdr)) return JTypeEnum::REFERENCE;
    for (const zjdwp::BuiltInKind& entry : zjdwp::kBuiltInKinds)
        if (zjdwp::StartsWithFolded(signature, entry.signature)) return entry.kind;
    return JTypeEnum::REFERENCE;
}
