/*
 * Checks how the library builds and registers the mirror of a Zemlo built-in type. A test scripts
 * what a fake debuggee answers to ReferenceType.Fields, asks the probe for a type by kind and ID,
 * and then looks at the returned mirror, the registry and the number of Fields commands sent.
 * Building takes one such exchange; the reply must hold the fields that values of the kind read,
 * or no mirror is made. Once registered, the mirror is found again without asking. The command
 * counts matter as much as the results, because they show whether an answer came from the registry
 * or from the debuggee.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/type_components.h"
#include "zjdwp/zemlo_types.h"

namespace zjdwp::test {
namespace {

// The using-declaration stands in the public part, so the tests can call GetZemloTypeByID directly
// with a bare kind number, beside the more general GetTypeByID.
class ZemloProbe : public MirrorProbe {
  public:
    using JMirror::GetZemloTypeByID;
    using MirrorProbe::MirrorProbe;
};

// The pseudo-classes a fake debuggee knows, by reference type ID: it answers ReferenceType.Fields with their
// fields (field IDs count up from the type ID times 16) and INVALID_CLASS for any other ID.
class PseudoClasses {
  public:
    // The handler captures a copy of the shared pointer and not this object. In the fixture the
    // class table is destroyed before the connection that holds the fake, so a handler that runs
    // late still finds its state alive.
    explicit PseudoClasses(FakeDebuggee& fake) {
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
                [state = m_state](const RecordedCommand& command) {
                    // The ID is optional: a command too short to hold one is treated like an
                    // unknown ID and answered with INVALID_CLASS.
                    const auto id = ByteReader(command.data).RefTypeID();
                    std::lock_guard<std::mutex> lock(state->mutex);
                    const auto found = id ? state->fields.find(*id) : state->fields.end();
                    if (found == state->fields.end()) return Answer::Error(JDWPError::INVALID_CLASS);
                    ByteBuilder body;
                    body.I32(static_cast<int32_t>(found->second.size()));
                    // The counter is raised before each use, so type 0x4000 gets the field IDs
                    // 0x40001, 0x40002 and so on. Every field has the signature "I" and no
                    // modifiers, which leaves the name as the one thing that tells the fields of a
                    // class apart for the library.
                    uint64_t fieldID = *id * 16;
                    for (const std::string& name : found->second)
                        body.FieldID(++fieldID).String(name).String("I").I32(0);
                    return Answer::Ok(body);
                });
    }
    // Replaces the whole list of the type. The handler reads the map when a command arrives, so a
    // change made between two requests shows in the next answer; the tests use this to repair a
    // class that failed before.
    void Set(uint64_t id, std::vector<std::string> names) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->fields[id] = std::move(names);
    }

  private:
    struct State {
        std::mutex mutex;
        std::map<uint64_t, std::vector<std::string>> fields;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Gives the table a plain function pointer for each class test. An object of a class derived from
// Kind passes too, and a null pointer gives false.
template <class Kind>
bool IsA(JType* type) {
    return dynamic_cast<Kind*>(type) != nullptr;
}

// The built-in kinds: value, the name in the signature, the attribute fields the mirror must find, the class.
struct KindCase {
    uint8_t kind;
    const char* name;
    // Spelled in the letter case of the real fields; tests that want another case or a missing
    // field derive it from this list.
    std::vector<std::string> attributes;
    bool (*isItsClass)(JType*);
    const wchar_t* classSignature;
};

// Built on the first call and shared unchanged by the tests. The kinds run from 1 to 26 without a
// gap, and the first test counts on that when it picks a wrong but valid kind.
const std::vector<KindCase>& Kinds() {
    static const std::vector<KindCase> kinds = {
        {1, "BINARY_DOUBLE", {}, &IsA<JZemloBinaryDoubleType>, JZemloBinaryDoubleType::ZemloSignature},
        {2, "BINARY_FLOAT", {}, &IsA<JZemloBinaryFloatType>, JZemloBinaryFloatType::ZemloSignature},
        {3,
         "KIV_INTEGER",
         {"_minValue", "_maxValue"},
         &IsA<JZemloKivIntegerType>,
         JZemloKivIntegerType::ZemloSignature},
        {4, "BOOLEAN", {}, &IsA<JZemloBooleanType>, JZemloBooleanType::ZemloSignature},
        {5, "NUMBER", {"_precision", "_scale"}, &IsA<JZemloNumberType>, JZemloNumberType::ZemloSignature},
        {6, "FLOAT", {"_binaryPrecision"}, &IsA<JZemloFloatType>, JZemloFloatType::ZemloSignature},
        {7, "CHAR", {"_length"}, &IsA<JZemloCharType>, JZemloCharType::ZemloSignature},
        {8, "NCHAR", {"_length"}, &IsA<JZemloNCharType>, JZemloNCharType::ZemloSignature},
        {9, "VARCHAR2", {"_maxLength"}, &IsA<JZemloVarChar2Type>, JZemloVarChar2Type::ZemloSignature},
        {10, "NVARCHAR2", {"_maxLength"}, &IsA<JZemloNVarChar2Type>, JZemloNVarChar2Type::ZemloSignature},
        {11, "LONG", {"_maxLength"}, &IsA<JZemloLongType>, JZemloLongType::ZemloSignature},
        {12, "LONGRAW", {"_maxLength"}, &IsA<JZemloLongRawType>, JZemloLongRawType::ZemloSignature},
        {13, "MLSLABEL", {"_maxLength"}, &IsA<JZemloMlsLabelType>, JZemloMlsLabelType::ZemloSignature},
        {14, "RAW", {"_maxLength"}, &IsA<JZemloRawType>, JZemloRawType::ZemloSignature},
        {15, "UROWID", {"_maxLength"}, &IsA<JZemloURowIdType>, JZemloURowIdType::ZemloSignature},
        {16, "ROWID", {"_maxLength"}, &IsA<JZemloRowIdType>, JZemloRowIdType::ZemloSignature},
        {17, "DATE", {}, &IsA<JZemloDateType>, JZemloDateType::ZemloSignature},
        {18,
         "TIMESTAMP",
         {"_secondsPrecision"},
         &IsA<JZemloTimeStampType>,
         JZemloTimeStampType::ZemloSignature},
        {19,
         "TIMESTAMP_WITH_LOCAL_TIMEZONE",
         {"_secondsPrecision"},
         &IsA<JZemloTimeStampLTZType>,
         JZemloTimeStampLTZType::ZemloSignature},
        {20,
         "TIMESTAMP_WITH_TIMEZONE",
         {"_secondsPrecision"},
         &IsA<JZemloTimeStampTZType>,
         JZemloTimeStampTZType::ZemloSignature},
        {21,
         "INTERVAL_DAY_TO_SECOND",
         {"_daysPrecision", "_secondsPrecision"},
         &IsA<JZemloIntervalDSType>,
         JZemloIntervalDSType::ZemloSignature},
        {22,
         "INTERVAL_YEAR_TO_MONTH",
         {"_yearsPrecision"},
         &IsA<JZemloIntervalYMType>,
         JZemloIntervalYMType::ZemloSignature},
        {23,
         "BFILE",
         {"_isOpen", "_length", "_exists"},
         &IsA<JZemloBFileType>,
         JZemloBFileType::ZemloSignature},
        {24,
         "BLOB",
         {"_isOpen", "_isTemp", "_length", "_chunkSize"},
         &IsA<JZemloBlobType>,
         JZemloBlobType::ZemloSignature},
        {25,
         "CLOB",
         {"_isOpen", "_isTemp", "_length", "_chunkSize"},
         &IsA<JZemloClobType>,
         JZemloClobType::ZemloSignature},
        {26,
         "NCLOB",
         {"_isOpen", "_isTemp", "_length", "_chunkSize"},
         &IsA<JZemloNClobType>,
         JZemloNClobType::ZemloSignature},
    };
    return kinds;
}

// Works on its own copy, so the caller's list stays whole. The comparison is exact: removing
// "_value" leaves "_VALUE" in place.
std::vector<std::string> Without(std::vector<std::string> names, const std::string& name) {
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    return names;
}

// Appends to a copy, so the added names get the last positions and with them the highest field
// IDs.
std::vector<std::string> With(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// Each test gets a new connection and an empty count of Fields commands, which is why some tests
// compare the count with an absolute number.
class ZemloTypeTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests may use the virtual
    // machine without checking it again.
    void SetUp() override { ASSERT_NE(connected.vm, nullptr); }

    // A lookup in the registry. It must not send a Fields command of its own, because the test of
    // lacking fields counts those commands after calling it.
    bool Registered(uint64_t id) const {
        JType* found = nullptr;
        return probe.FindTypeByID(Id(id), &found);
    }
    size_t Fields() const { return fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Fields); }

    // The order of these members matters: the fake is a reference into the connection, the probe
    // takes the connection's virtual machine, and the class table installs its handler on the
    // fake.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    ZemloProbe probe{connected.vm};
    PseudoClasses classes{fake};
};

// --- Every kind ---

TEST_F(ZemloTypeTest, EveryKindInitialisesFromItsPseudoClass) {
    // Catches a kind dropped from the table, which the loop below would otherwise pass over in
    // silence.
    ASSERT_EQ(Kinds().size(), 26u);
    for (const KindCase& c : Kinds()) {
        SCOPED_TRACE(c.name);
        // The lowest byte of the ID equals the kind, for example 0x1005 for NUMBER; the check of
        // the declaring type further down compares that byte.
        const uint64_t id = 0x1000 + c.kind;
        const std::wstring signature = L"L$Ruvano/Builtin/" + Wide(c.name) + L";";
        // The class's own constant is compared with a signature put together from the table's
        // name, and is then mapped back to the kind, so both directions are tested.
        EXPECT_EQ(Text(c.classSignature), signature);
        EXPECT_EQ(ZemloProbe::GetZemloTypeEnum(c.classSignature), c.kind);
        // The attributes first and in capitals, the value fields after them: names are found wherever they
        // stand, the attributes and "_canBeNull" in any letter case.
        std::vector<std::string> names{"_other"};
        for (const std::string& attribute : c.attributes) {
            std::string upper = attribute;
            // toupper is undefined for negative values other than EOF, hence the cast to unsigned
            // char.
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            names.push_back(upper);
        }
        names.push_back("_CANBENULL");
        // This name keeps its small letters: unlike the others it must match exactly, as the
        // "_value in capitals" case of the next test shows.
        names.push_back("_value");
        classes.Set(id, names);

        // Taken anew for each kind, since the fake's count goes on growing through the loop.
        const size_t before = Fields();
        JZemloType* type = nullptr;
        ASSERT_EQ(probe.GetZemloTypeByID(c.kind, JTypeTag::CLASS, Id(id), &type), JResult::SUCCESS);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(Fields(), before + 1);
        // Must come before anything else that could send, because it looks at the last command
        // recorded.
        EXPECT_EQ(ByteReader(fake.Commands().back().data).RefTypeID(), id);
        EXPECT_TRUE(c.isItsClass(type));
        EXPECT_TRUE(type->IsZemlo());
        EXPECT_EQ(type->ZemloKind(), c.kind);
        EXPECT_EQ(type->TypeTag(), JTypeTag::CLASS);
        EXPECT_EQ(Text(type->m_signature), signature);
        EXPECT_EQ(Text(type->ZemloTypeName()), Wide(c.name));
        // The text from TypeName belongs to the caller and is released with free, while the one
        // from ZemloTypeName is only read.
        wchar_t* typeName = nullptr;
        ASSERT_EQ(type->TypeName(&typeName), JResult::SUCCESS);
        EXPECT_EQ(Text(typeName), Wide(c.name));
        std::free(typeName);
        int32_t status = 0;
        EXPECT_EQ(type->Status(&status), JResult::SUCCESS);
        EXPECT_EQ(status, JClassStatus::PREPARED);

        ASSERT_EQ(type->FieldList()->size(), names.size());
        ASSERT_NE(type->GetValueField(), nullptr);
        EXPECT_EQ(Text(type->GetValueField()->m_name), L"_value");
        ASSERT_NE(type->GetCanBeNullField(), nullptr);
        EXPECT_EQ(Text(type->GetCanBeNullField()->m_name), L"_CANBENULL");
        for (size_t i = 0; i < c.attributes.size(); ++i) {
            const JField* field = type->AttributeField(Wide(c.attributes[i]).c_str());
            ASSERT_NE(field, nullptr) << c.attributes[i];
            // Position 0 holds "_other", so attribute i stands at i + 1. For NUMBER the list is
            // _other, _PRECISION, _SCALE, _CANBENULL, _value, and asking for "_precision" must
            // find the field at position 1, still with its name in capitals.
            EXPECT_EQ(Text(field->m_name), Wide(names[i + 1]));
            // The ID is kept with its highest byte first, so byte 7 of the eight is the lowest:
            // 0x05 for type 0x1005.
            EXPECT_EQ(field->DeclaringTypeID()[7], static_cast<uint8_t>(id));
        }
        // The value field is in the field list but is no attribute; it is reached through
        // GetValueField.
        EXPECT_EQ(type->AttributeField(L"_value"), nullptr);

        // Registered: found again by ID and by signature, whatever kind is asked for, with no command.
        JZemloType* again = nullptr;
        // The expression gives a different kind that is still valid: 5 becomes 6 and 26 becomes 1.
        // A number outside the range would be refused before the ID is looked up, and the test
        // would show nothing about the registry.
        EXPECT_EQ(probe.GetZemloTypeByID(c.kind % 26 + 1, JTypeTag::CLASS, Id(id), &again), JResult::SUCCESS);
        EXPECT_EQ(again, type);
        JType* any = nullptr;
        EXPECT_EQ(probe.GetTypeByID(JTypeEnum::REFERENCE, JTypeTag::CLASS, Id(id), &any), JResult::SUCCESS);
        EXPECT_EQ(any, type);
        EXPECT_TRUE(probe.FindTypeBySignature(signature.c_str(), &any));
        EXPECT_EQ(any, type);
        type->Dispose();
        // Still one exchange for this kind: neither the three lookups nor Dispose asked for the
        // fields again.
        EXPECT_EQ(Fields(), before + 1);
    }
}

// Each pseudo-class that lacks a field its values read gives INTERNAL and registers nothing; the next request
// asks the debuggee again.
TEST_F(ZemloTypeTest, APseudoClassLackingAFieldMakesNoMirror) {
    for (const KindCase& c : Kinds()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> whole = With(c.attributes, {"_value", "_canBeNull"});
        // A kind without attributes, such as DATE, has these four cases; NUMBER has six, one more
        // for each of its two attributes.
        std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"no fields", {}},
            {"no _value", Without(whole, "_value")},
            {"_value in capitals", With(Without(whole, "_value"), {"_VALUE"})},
            {"no _canBeNull", Without(whole, "_canBeNull")},
        };
        for (const std::string& attribute : c.attributes)
            cases.push_back({"no " + attribute, Without(whole, attribute)});
        const uint64_t id = 0x2000 + c.kind;
        for (const auto& [what, names] : cases) {
            SCOPED_TRACE(what);
            classes.Set(id, names);
            const size_t before = Fields();
            // Starts from a pointer that is neither null nor valid, so the check below proves that
            // the failing call itself wrote null.
            JZemloType* type = reinterpret_cast<JZemloType*>(1);
            EXPECT_EQ(probe.GetZemloTypeByID(c.kind, JTypeTag::CLASS, Id(id), &type), JDWPError::INTERNAL);
            EXPECT_EQ(type, nullptr);
            EXPECT_FALSE(Registered(id));
            JType* found = nullptr;
            // A mirror that failed must not be found by its signature either. The check holds
            // because a mirror of this kind is first registered at the end of its turn in the
            // outer loop.
            EXPECT_FALSE(probe.FindTypeBySignature(c.classSignature, &found));
            // One exchange for each attempt under the same ID: the failure before it was not
            // remembered.
            EXPECT_EQ(Fields(), before + 1);
        }
        // The same ID succeeds as soon as the class is complete, so the earlier failures left
        // nothing behind that blocks it.
        classes.Set(id, whole);
        JZemloType* type = nullptr;
        EXPECT_EQ(probe.GetZemloTypeByID(c.kind, JTypeTag::CLASS, Id(id), &type), JResult::SUCCESS);
        EXPECT_TRUE(Registered(id));
    }
}

// --- The field list exchange ---

TEST_F(ZemloTypeTest, TheFieldsExchangesFailureComesBackUnchanged) {
    // Takes the place of the handler that the fixture installed. The first request fails with
    // ABSENT_INFORMATION and later ones get a well-formed list of zero fields.
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
            FailingFirst(1, JDWPError::ABSENT_INFORMATION, ByteBuilder().I32(0).Bytes()));
    JType* type = reinterpret_cast<JType*>(1);
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::DATE, JTypeTag::CLASS, Id(0x3000), &type),
              JDWPError::ABSENT_INFORMATION);
    EXPECT_EQ(type, nullptr);
    // The exchange now succeeds but the list is empty, so the error is the library's own INTERNAL.
    // Two Fields commands in all show that the first failure was not kept as an answer.
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::DATE, JTypeTag::CLASS, Id(0x3000), &type), JDWPError::INTERNAL);
    EXPECT_FALSE(Registered(0x3000));
    EXPECT_EQ(Fields(), 2u);
}

// A reply cut anywhere leaves no field or mirror alive (AddressSanitizer).
TEST_F(ZemloTypeTest, AFieldListCutShortLeavesNothingBehind) {
    ByteBuilder whole;
    whole.I32(4);
    const char* names[] = {"_value", "_canBeNull", "_precision", "_scale"};
    for (uint64_t i = 0; i < 4; ++i) whole.FieldID(i + 1).String(names[i]).String("I").I32(0);
    // Held through a shared pointer so that copies of the handler go on with one count, and atomic
    // so that the handler needs no lock.
    auto next = std::make_shared<std::atomic<size_t>>(0);
    fake.On(
        JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
        [next, bytes = whole.Bytes()](const RecordedCommand&) {
            // fetch_add gives the value before the increment, so the first reply is empty and each
            // later one is a byte longer. Once the count passes the full size, min keeps the reply
            // whole.
            const size_t length = std::min(next->fetch_add(1), bytes.size());
            return Answer::Ok(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        });
    // The loop variable agrees with the handler's count as long as each request makes exactly one
    // exchange. It stops one byte short of the full reply.
    for (size_t length = 0; length < whole.Size(); ++length) {
        SCOPED_TRACE(length);
        JZemloType* type = nullptr;
        EXPECT_EQ(probe.GetZemloTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(0x3100), &type),
                  JDWPError::INTERNAL);
        EXPECT_FALSE(Registered(0x3100));
    }
    JZemloType* type = nullptr;
    EXPECT_EQ(probe.GetZemloTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(0x3100), &type),
              JResult::SUCCESS);
    // One exchange for each cut length, from zero to one byte short, and one for the whole reply.
    EXPECT_EQ(Fields(), whole.Size() + 1);
}

// --- Which field a name finds ---

TEST_F(ZemloTypeTest, TheFirstFieldOfANameIsKept) {
    // Both names occur twice: "_value" at positions 0 and 4, the precision at 1 and, in capitals,
    // at 3. Since case does not count for attributes, position 3 would match as well; comparing
    // the pointers shows that position 1 was kept.
    classes.Set(0x4000, {"_value", "_binaryPrecision", "_canBeNull", "_BINARYPRECISION", "_value"});
    JZemloType* type = nullptr;
    ASSERT_EQ(probe.GetZemloTypeByID(JTypeEnum::FLOAT, JTypeTag::CLASS, Id(0x4000), &type), JResult::SUCCESS);
    auto* floatType = dynamic_cast<JZemloFloatType*>(type);
    ASSERT_NE(floatType, nullptr);
    EXPECT_EQ(floatType->AttributeField(JZemloFloatType::BinaryPrecisionField), (*type->FieldList())[1]);
    EXPECT_EQ(type->GetValueField(), (*type->FieldList())[0]);
}

// The fields required depend on the kind: a BFILE needs "_exists" and a BLOB or CLOB needs
// "_chunkSize". A field of another kind neither replaces a missing one nor does harm when it is
// extra.
TEST_F(ZemloTypeTest, ALargeObjectNeedsTheFieldsItsValuesRead) {
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<std::string> names;
        int32_t result;
    };
    const Case cases[] = {
        {"BFILE", JTypeEnum::BFILE, {"_isOpen", "_length", "_exists"}, JResult::SUCCESS},
        {"BFILE without _exists", JTypeEnum::BFILE, {"_isOpen", "_length"}, JDWPError::INTERNAL},
        {"BFILE with _isTemp for _exists",
         JTypeEnum::BFILE,
         {"_isOpen", "_isTemp", "_length"},
         JDWPError::INTERNAL},
        {"BLOB", JTypeEnum::BLOB, {"_isOpen", "_isTemp", "_length", "_chunkSize"}, JResult::SUCCESS},
        {"BLOB with _exists before its own",
         JTypeEnum::BLOB,
         {"_exists", "_isOpen", "_isTemp", "_length", "_chunkSize"},
         JResult::SUCCESS},
        {"CLOB without _chunkSize",
         JTypeEnum::CLOB,
         {"_isOpen", "_isTemp", "_length", "_exists"},
         JDWPError::INTERNAL},
    };
    uint64_t id = 0x5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new ID, from 0x5001 on. With a shared ID, the mirror registered by a
        // case that succeeded would answer for the cases after it.
        classes.Set(++id, With(c.names, {"_value", "_canBeNull"}));
        JZemloType* type = nullptr;
        ASSERT_EQ(probe.GetZemloTypeByID(c.kind, JTypeTag::CLASS, Id(id), &type), c.result);
        EXPECT_EQ(Registered(id), c.result == JResult::SUCCESS);
        // The cases that expect an error end here, as they have no mirror to look at.
        if (!type) continue;
        EXPECT_NE(dynamic_cast<JZemloLobType*>(type), nullptr);
        for (const std::string& name : c.names) {
            const JField* field = type->AttributeField(Wide(name).c_str());
            // A BLOB has no use for "_exists", and the test leaves open whether such an extra
            // field is found. One that is found must bear the name asked for.
            if (field) {
                EXPECT_EQ(Text(field->m_name), Wide(name));
            }
        }
        EXPECT_NE(type->AttributeField(JZemloLobType::IsOpenField), nullptr);
        EXPECT_NE(type->AttributeField(JZemloLobType::LengthField), nullptr);
        // A BFILE has no chunk size, and the CLOB case ends above with its error.
        if (c.kind == JTypeEnum::BLOB) {
            EXPECT_NE(type->AttributeField(JZemloLobType::ChunkSizeField), nullptr);
        }
    }
}

// --- The registry ---

TEST_F(ZemloTypeTest, AValueThatNamesNoBuiltInKindMakesNothing) {
    // The class itself is complete, so the kind number is the one thing that can make the requests
    // fail.
    classes.Set(0x6000, {"_value", "_canBeNull"});
    for (uint8_t kind : {uint8_t{0}, uint8_t{27}, uint8_t{28}, uint8_t{255}}) {
        SCOPED_TRACE(kind);
        JZemloType* type = reinterpret_cast<JZemloType*>(1);
        EXPECT_EQ(probe.GetZemloTypeByID(kind, JTypeTag::CLASS, Id(0x6000), &type),
                  JDWPError::ILLEGAL_ARGUMENT);
        EXPECT_EQ(type, nullptr);
        EXPECT_FALSE(Registered(0x6000));
    }
    // The number is checked before the exchange: 0, 27, 28 and 255 lie outside 1 to 26 and cost no
    // command.
    EXPECT_EQ(Fields(), 0u);
}

// An ID already registered for an ordinary class gives INVALID_CLASS when a built-in type is
// demanded, because that mirror cannot be returned as a JZemloType. GetTypeByID returns a plain
// JType, so it hands out the registered mirror whatever kind it is given.
TEST_F(ZemloTypeTest, AnIDOfAReferenceTypeIsNoBuiltInKind) {
    JReferenceType* unit = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(0x6100), NewText(L"L$Ruvano/Procedure/APP/P;"),
                                   JClassStatus::PREPARED, &unit),
              JResult::SUCCESS);
    JZemloType* type = reinterpret_cast<JZemloType*>(1);
    EXPECT_EQ(probe.GetZemloTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(0x6100), &type),
              JDWPError::INVALID_CLASS);
    EXPECT_EQ(type, nullptr);
    JType* any = nullptr;
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(0x6100), &any), JResult::SUCCESS);
    EXPECT_EQ(any, unit);
    EXPECT_EQ(Fields(), 0u);
}

TEST_F(ZemloTypeTest, TheSignatureGivenWithABuiltInKindIsReleasedUnused) {
    classes.Set(0x6200, {"_value", "_canBeNull", "_maxLength"});
    JType* type = nullptr;
    // The text passes to the callee, and the test frees nothing itself. The mirror's signature
    // comes from the kind and not from this text.
    ASSERT_EQ(probe.GetTypeByID(JTypeEnum::VARCHAR2, JTypeTag::CLASS, Id(0x6200),
                                NewText(L"Lsomething/Else;"), 1, &type),
              JResult::SUCCESS);
    EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Builtin/VARCHAR2;");
    EXPECT_NE(dynamic_cast<JZemloVarChar2Type*>(type), nullptr);
}

TEST_F(ZemloTypeTest, ThreadsRacingForOneKindGetOneMirror) {
    classes.Set(0x6300, {"_value", "_canBeNull", "_precision", "_scale"});
    constexpr int kThreads = 8;
    std::vector<JZemloType*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has a probe of its own and writes its own element of the vector, so the
            // threads share just the virtual machine and the fake. The index is captured by value
            // because the loop goes on changing it.
            ZemloProbe own(connected.vm);
            EXPECT_EQ(own.GetZemloTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(0x6300), &seen[t]),
                      JResult::SUCCESS);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // A set of eight equal pointers has one element. Eight nulls would give one as well, hence the
    // check for null after it.
    EXPECT_EQ(std::set<JZemloType*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_NE(seen[0], nullptr);
    // Several threads may ask before the first mirror is registered, so the exact number of
    // exchanges depends on timing.
    EXPECT_GE(Fields(), 1u);
}

}  // namespace
}  // namespace zjdwp::test
