/*
 * Checks how a type signature becomes a display name and a kind byte, and when a code location
 * counts as pointing nowhere. Most tests walk a table of inputs and expected results through
 * static functions that need no virtual machine. Where a mirror or the announced ID widths matter,
 * an offline virtual machine is built first and the probe works on it. Names come back as heap
 * text that the test frees, while a mirror stays with the virtual machine that registered it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/builtin_kinds.h"
#include "core/signatures.h"
#include "tests/support/mirror_probe.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

namespace zjdwp::test {
namespace {

struct NameCase {
    const wchar_t* signature;
    const wchar_t* shown;
};

TEST(TypeName, DisplayNamesOfSignatures) {
    // The first row shows the usual path: `L$Ruvano/Procedure/` is dropped, the final `;` goes,
    // and the slash left in `APP/CALC_TOTAL` becomes a dot. One more slash in the rest, as in
    // `APP/CALC_TOTAL/INNER;`, marks a nested unit, and only `INNER` remains.
    const NameCase cases[] = {
        // Units: the rest after the prefix; a nested unit only its own name.
        {L"L$Ruvano/Procedure/APP/CALC_TOTAL;", L"APP.CALC_TOTAL"},
        {L"L$Ruvano/Procedure/APP/CALC_TOTAL/INNER;", L"INNER"},
        {L"L$Ruvano/Procedure/CALC;", L"CALC"},
        {L"L$Ruvano/Function/APP/F;", L"APP.F"},
        {L"L$Ruvano/Package/APP/PKG;", L"APP.PKG"},
        {L"L$Ruvano/PackageBody/APP/PKG;", L"APP.PKG"},
        {L"L$Ruvano/PackageBody/APP/PKG/LOCAL_PROC;", L"LOCAL_PROC"},
        {L"L$Ruvano/Trigger/APP/TRG;", L"APP.TRG"},
        {L"L$Ruvano/Block/APP/B1;", L"APP.B1"},
        // Built-in kinds and object types keep the whole rest, nested or not.
        {L"L$Ruvano/Builtin/VARCHAR2;", L"VARCHAR2"},
        {L"L$Ruvano/Builtin/", L""},
        {L"L$Ruvano/Type/APP/ADDRESS_T;", L"APP.ADDRESS_T"},
        {L"L$Ruvano/Type/APP/ADDRESS_T/PART;", L"APP.ADDRESS_T.PART"},
        // Prefixes match in any case; the kept part keeps its own.
        {L"l$ruvano/package/APP/PKG;", L"APP.PKG"},
        {L"l$RUVANO/builtin/NUMBER;", L"NUMBER"},
        {L"L$RUVANO/PROCEDURE/app/calc;", L"app.calc"},
        // "PackageBody" is not taken for "Package" followed by more text.
        {L"L$Ruvano/PackageBodyX/A/B;", L"B"},
        // A '$' signature of no known prefix: the part after its last '/', or the whole when that is last.
        {L"L$Ruvano/Other/APP/X;", L"X"},
        {L"L$Ruvano/Other/", L"L$Ruvano.Other."},
        {L"$X/Y;", L"Y"},
        {L"L$NoSlash;", L"L$NoSlash"},
        // No '$' among the first two characters: only the separators and the final ';' change.
        {L"Lpkg/Util;", L"Lpkg.Util"},
        {L"LA$B/C;", L"LA$B.C"},
        {L"[Ljava/lang/String;", L"[Ljava.lang.String"},
        {L"I", L"I"},
        {L"L", L"L"},
        {L"", L""},
        {L";", L""},
        // A prefix cut short is no prefix.
        {L"L$Ruvano/Procedur", L"Procedur"},
    };
    for (const NameCase& c : cases) {
        // Each call hands over a new text, which has to be released with `std::free`, not
        // `delete`.
        wchar_t* name = nullptr;
        ASSERT_EQ(MirrorProbe::GetTypeNameFromSignature(c.signature, &name), JResult::SUCCESS)
            << Text(c.signature);
        EXPECT_EQ(Text(name), std::wstring(c.shown)) << Text(c.signature);
        std::free(name);
    }
}

TEST(TypeName, AbsentSignatureIsRefusedAndLeavesTheNameAlone) {
    // The address of a local stands in for a name the caller already had. A refused call must
    // neither clear nor replace it, so comparing pointers is enough and nothing is freed.
    wchar_t marker = L'x';
    wchar_t* name = &marker;
    EXPECT_EQ(MirrorProbe::GetTypeNameFromSignature(nullptr, &name), JDWPError::INVALID_STRING);
    EXPECT_EQ(name, &marker);
}

// The argument is the rest of a signature after its prefix, not a whole signature. Only the
// slashes count: `//` is local although nothing stands between them, and null is answered with
// false.
TEST(TypeName, LocalTypesHoldTwoSlashes) {
    EXPECT_FALSE(MirrorProbe::IsLocalType(L"CALC;"));
    EXPECT_FALSE(MirrorProbe::IsLocalType(L"APP/CALC;"));
    EXPECT_TRUE(MirrorProbe::IsLocalType(L"APP/CALC/INNER;"));
    EXPECT_TRUE(MirrorProbe::IsLocalType(L"//"));
    EXPECT_FALSE(MirrorProbe::IsLocalType(L""));
    EXPECT_FALSE(MirrorProbe::IsLocalType(nullptr));
}

TEST(TypeName, TheTypeMirrorShowsItsSignature) {
    OfflineVM vm;
    MirrorProbe probe(vm.get());
    JReferenceType* type = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(5), NewText(L"L$Ruvano/Package/APP/PKG;"),
                                   JClassStatus::PREPARED, &type),
              JResult::SUCCESS);
    // Only the name belongs to the caller here. The mirror remains registered, so deleting `type`
    // would leave the registry with a dangling pointer.
    wchar_t* name = nullptr;
    ASSERT_EQ(type->TypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Text(name), L"APP.PKG");
    std::free(name);
}

struct KindCase {
    const wchar_t* signature;
    uint8_t kind;
};

TEST(ZemloTypeEnum, EverySignatureOfTheTableGivesItsKind) {
    const KindCase table[] = {
        {L"L$Ruvano/Builtin/BINARY_DOUBLE;", JTypeEnum::BINARY_DOUBLE},
        {L"L$Ruvano/Builtin/BINARY_FLOAT;", JTypeEnum::BINARY_FLOAT},
        {L"L$Ruvano/Builtin/KIV_INTEGER;", JTypeEnum::KIVINTEGER},
        {L"L$Ruvano/Builtin/BOOLEAN;", JTypeEnum::BOOLEAN},
        {L"L$Ruvano/Builtin/NUMBER;", JTypeEnum::NUMBER},
        {L"L$Ruvano/Builtin/FLOAT;", JTypeEnum::FLOAT},
        {L"L$Ruvano/Builtin/CHAR;", JTypeEnum::CHAR},
        {L"L$Ruvano/Builtin/NCHAR;", JTypeEnum::NCHAR},
        {L"L$Ruvano/Builtin/VARCHAR2;", JTypeEnum::VARCHAR2},
        {L"L$Ruvano/Builtin/NVARCHAR2;", JTypeEnum::NVARCHAR2},
        {L"L$Ruvano/Builtin/LONG;", JTypeEnum::LONG},
        {L"L$Ruvano/Builtin/LONGRAW;", JTypeEnum::LONGRAW},
        {L"L$Ruvano/Builtin/MLSLABEL;", JTypeEnum::MLSLABEL},
        {L"L$Ruvano/Builtin/RAW;", JTypeEnum::RAW},
        {L"L$Ruvano/Builtin/UROWID;", JTypeEnum::UROWID},
        {L"L$Ruvano/Builtin/ROWID;", JTypeEnum::ROWID},
        {L"L$Ruvano/Builtin/DATE;", JTypeEnum::DATE},
        {L"L$Ruvano/Builtin/TIMESTAMP;", JTypeEnum::TIMESTAMP},
        {L"L$Ruvano/Builtin/TIMESTAMP_WITH_LOCAL_TIMEZONE;", JTypeEnum::TIMESTAMPLTZ},
        {L"L$Ruvano/Builtin/TIMESTAMP_WITH_TIMEZONE;", JTypeEnum::TIMESTAMPTZ},
        {L"L$Ruvano/Builtin/INTERVAL_DAY_TO_SECOND;", JTypeEnum::INTERVALDS},
        {L"L$Ruvano/Builtin/INTERVAL_YEAR_TO_MONTH;", JTypeEnum::INTERVALYM},
        {L"L$Ruvano/Builtin/BFILE;", JTypeEnum::BFILE},
        {L"L$Ruvano/Builtin/BLOB;", JTypeEnum::BLOB},
        {L"L$Ruvano/Builtin/CLOB;", JTypeEnum::CLOB},
        {L"L$Ruvano/Builtin/NCLOB;", JTypeEnum::NCLOB},
        {L"L$Ruvano/Builtin/OPAQUE;", JTypeEnum::OPAQUETYPE},
    };
    // Ties the table to the library's own count, so a kind added there without a row here stops
    // the test before the loop.
    ASSERT_EQ(sizeof table / sizeof table[0], kBuiltInKindCount);
    for (const KindCase& c : table) {
        EXPECT_EQ(MirrorProbe::GetZemloTypeEnum(c.signature), c.kind) << Text(c.signature);
        // The way back has to give the same spelling, including case, although the way from
        // signature to kind ignores case.
        EXPECT_EQ(Text(BuiltInSignature(c.kind)), Text(c.signature));
    }
    EXPECT_EQ(MirrorProbe::GetZemloTypeEnum(JType::OPAQUE_ZemloSignature), JTypeEnum::OPAQUETYPE);
}

TEST(ZemloTypeEnum, EdgeCases) {
    // A signature matches up to and including its `;`, in any case, and text after that is
    // ignored. That is why `NUMBER;trailing` is a number while `NUMBER` without the `;` is not.
    // The `;` also keeps `LONG;` from matching `LONGRAW;`, and `TIMESTAMP;` from matching the
    // longer timestamp names. Whatever matches no row, null and empty included, falls back to
    // REFERENCE.
    const KindCase cases[] = {
        {L"l$ruvano/builtin/number;", JTypeEnum::NUMBER},
        {L"L$Ruvano/Builtin/NUMBER;trailing", JTypeEnum::NUMBER},
        {L"L$Ruvano/Builtin/NUMBER", JTypeEnum::REFERENCE},
        {L"L$Ruvano/Builtin/TIMESTAMP_WITH_TIMEZONE;", JTypeEnum::TIMESTAMPTZ},
        {L"L$Ruvano/Builtin/LONGRAW;", JTypeEnum::LONGRAW},
        {L"L$Ruvano/Builtin/XMLTYPE;", JTypeEnum::REFERENCE},
        {L"L$Ruvano/Package/APP/PKG;", JTypeEnum::REFERENCE},
        {L"Ljava/lang/String;", JTypeEnum::REFERENCE},
        {L"", JTypeEnum::REFERENCE},
        {nullptr, JTypeEnum::REFERENCE},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(MirrorProbe::GetZemloTypeEnum(c.signature), c.kind) << Text(c.signature);
}

TEST(JDWPLocationTest, OnlyTheAllZeroLocationIsInvalid) {
    // The widths follow the order of the JDWP IDSizes reply: field, method, object, reference
    // type, frame. Method and class IDs are therefore 4 bytes wide here, and bytes 4 to 7 of each
    // are padding.
    OfflineVM vm(8, 4, 8, 4, 8);
    MirrorProbe probe(vm.get());
    JDWPLocation location;
    // Only the index and the tag are set, so the first check relies on a new location starting
    // with zeroed IDs.
    location.index = 0;
    location.typeTag = JTypeTag::CLASS;  // not looked at
    EXPECT_FALSE(probe.IsValidJDWPLocation(&location));
    // Bytes past the announced widths do not count.
    location.classID[5] = 1;
    location.methodID[7] = 1;
    EXPECT_FALSE(probe.IsValidJDWPLocation(&location));
    // From here on one part at a time is nonzero: the index, the last counted byte of the method
    // ID, then the first byte of the class ID. Each alone makes the location valid. The padding
    // bytes set above stay set and must not change a result.
    location.index = 1;
    EXPECT_TRUE(probe.IsValidJDWPLocation(&location));
    location.index = 0;
    location.methodID[3] = 1;
    EXPECT_TRUE(probe.IsValidJDWPLocation(&location));
    location.methodID[3] = 0;
    location.classID[0] = 1;
    EXPECT_TRUE(probe.IsValidJDWPLocation(&location));
    EXPECT_FALSE(probe.IsValidJDWPLocation(nullptr));
}

}  // namespace
}  // namespace zjdwp::test
