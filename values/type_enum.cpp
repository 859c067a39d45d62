#include "zjdwp/type_enum.h"
#include "core/text.h"
#include "values/builtin_kinds.h"
#include "zjdwp/mirror.h"
#include "zjdwp/types.h"
#include "zjdwp/zemlo_types.h"

namespace zjdwp {

const BuiltInKind kBuiltInKinds[] = {
    {JTypeEnum::BINARY_DOUBLE, JZemloBinaryDoubleType::ZemloSignature},
    {JTypeEnum::NUMBER, JZemloNumberType::ZemloSignature},
    {JTypeEnum::KIVINTEGER, JZemloKivIntegerType::ZemloSignature},
    {JTypeEnum::BINARY_FLOAT, JZemloBinaryFloatType::ZemloSignature},
    {JTypeEnum::BOOLEAN, JZemloBooleanType::ZemloSignature},
    {JTypeEnum::FLOAT, JZemloFloatType::ZemloSignature},
    {JTypeEnum::DATE, JZemloDateType::ZemloSignature},
    {JTypeEnum::CHAR, JZemloCharType::ZemloSignature},
    {JTypeEnum::NCHAR, JZemloNCharType::ZemloSignature},
    {JTypeEnum::VARCHAR2, JZemloVarChar2Type::ZemloSignature},
    {JTypeEnum::NVARCHAR2, JZemloNVarChar2Type::ZemloSignature},
    {JTypeEnum::MLSLABEL, JZemloMlsLabelType::ZemloSignature},
    {JTypeEnum::RAW, JZemloRawType::ZemloSignature},
    {JTypeEnum::ROWID, JZemloRowIdType::ZemloSignature},
    {JTypeEnum::LONG, JZemloLongType::ZemloSignature},
    {JTypeEnum::LONGRAW, JZemloLongRawType::ZemloSignature},
    {JTypeEnum::UROWID, JZemloURowIdType::ZemloSignature},
    {JTypeEnum::BLOB, JZemloBlobType::ZemloSignature},
    {JTypeEnum::CLOB, JZemloClobType::ZemloSignature},
    {JTypeEnum::NCLOB, JZemloNClobType::ZemloSignature},
    {JTypeEnum::BFILE, JZemloBFileType::ZemloSignature},
    {JTypeEnum::TIMESTAMP, JZemloTimeStampType::ZemloSignature},
    {JTypeEnum::TIMESTAMPTZ, JZemloTimeStampTZType::ZemloSignature},
    {JTypeEnum::TIMESTAMPLTZ, JZemloTimeStampLTZType::ZemloSignature},
    {JTypeEnum::INTERVALYM, JZemloIntervalYMType::ZemloSignature},
    {JTypeEnum::INTERVALDS, JZemloIntervalDSType::ZemloSignature},
    {JTypeEnum::OPAQUETYPE, JType::OPAQUE_ZemloSignature},
};
const size_t kBuiltInKindCount = sizeof kBuiltInKinds / sizeof kBuiltInKinds[0];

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
