#include "zjdwp/type_enum.h"
#include "structure/ascii_text.h"
#include "values/builtin_kinds.h"
#include "zjdwp/mirror.h"
#include "zjdwp/types.h"

namespace zjdwp {

const BuiltInKind kBuiltInKinds[] = {
    {JTypeEnum::BINARY_DOUBLE, L"L$Ruvano/Builtin/BINARY_DOUBLE;"},
    {JTypeEnum::NUMBER, L"L$Ruvano/Builtin/NUMBER;"},
    {JTypeEnum::KIVINTEGER, L"L$Ruvano/Builtin/KIV_INTEGER;"},
    {JTypeEnum::BINARY_FLOAT, L"L$Ruvano/Builtin/BINARY_FLOAT;"},
    {JTypeEnum::BOOLEAN, L"L$Ruvano/Builtin/BOOLEAN;"},
    {JTypeEnum::FLOAT, L"L$Ruvano/Builtin/FLOAT;"},
    {JTypeEnum::DATE, L"L$Ruvano/Builtin/DATE;"},
    {JTypeEnum::CHAR, L"L$Ruvano/Builtin/CHAR;"},
    {JTypeEnum::NCHAR, L"L$Ruvano/Builtin/NCHAR;"},
    {JTypeEnum::VARCHAR2, L"L$Ruvano/Builtin/VARCHAR2;"},
    {JTypeEnum::NVARCHAR2, L"L$Ruvano/Builtin/NVARCHAR2;"},
    {JTypeEnum::MLSLABEL, L"L$Ruvano/Builtin/MLSLABEL;"},
    {JTypeEnum::RAW, L"L$Ruvano/Builtin/RAW;"},
    {JTypeEnum::ROWID, L"L$Ruvano/Builtin/ROWID;"},
    {JTypeEnum::LONG, L"L$Ruvano/Builtin/LONG;"},
    {JTypeEnum::LONGRAW, L"L$Ruvano/Builtin/LONGRAW;"},
    {JTypeEnum::UROWID, L"L$Ruvano/Builtin/UROWID;"},
    {JTypeEnum::BLOB, L"L$Ruvano/Builtin/BLOB;"},
    {JTypeEnum::CLOB, L"L$Ruvano/Builtin/CLOB;"},
    {JTypeEnum::NCLOB, L"L$Ruvano/Builtin/NCLOB;"},
    {JTypeEnum::BFILE, L"L$Ruvano/Builtin/BFILE;"},
    {JTypeEnum::TIMESTAMP, L"L$Ruvano/Builtin/TIMESTAMP;"},
    {JTypeEnum::TIMESTAMPTZ, L"L$Ruvano/Builtin/TIMESTAMP_WITH_TIMEZONE;"},
    {JTypeEnum::TIMESTAMPLTZ, L"L$Ruvano/Builtin/TIMESTAMP_WITH_LOCAL_TIMEZONE;"},
    {JTypeEnum::INTERVALYM, L"L$Ruvano/Builtin/INTERVAL_YEAR_TO_MONTH;"},
    {JTypeEnum::INTERVALDS, L"L$Ruvano/Builtin/INTERVAL_DAY_TO_SECOND;"},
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
    if (!signature) return JTypeEnum::REFERENCE;
    for (const zjdwp::BuiltInKind& entry : zjdwp::kBuiltInKinds)
        if (zjdwp::StartsWithFolded(signature, entry.signature)) return entry.kind;
    return JTypeEnum::REFERENCE;
}
