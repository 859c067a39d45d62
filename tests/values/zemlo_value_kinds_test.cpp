/*
 * Gives fake pseudo-objects chosen field replies, then checks the type names and integers that
 * values read from those fields. A test adds an object of a kind, sets replies for its fields,
 * makes a value over the object's ID and calls it. The recorded GetValues commands are then
 * counted, which tells an answer the value had kept from one it fetched anew. Replies have to be
 * set before the first call on the value, because a good one is kept from then on. One table of
 * getters drives both of the tests that cover every accessor, so a new getter needs a single row
 * there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/values/zemlo_value_debuggee.h"

namespace zjdwp::test {
namespace {

// --- Type names ---

class ZemloTypeNames : public ZemloValueTest {};

// Each row runs on an object of its own, and the name is asked for twice. The first call shows the
// naming rule of the kind; the second shows, through the number of requests, which field reads
// were kept.
TEST_F(ZemloTypeNames, EachKindShowsItsAttributesAsItsOwnRuleSays) {
    struct Case {
        uint8_t kind;
        // Field names, each with the reply the fake gives for it. A reply that is an error, or is
        // not tagged as an int, leaves the attribute unread, and an unread attribute counts as -1
        // where the name still prints it, as in NUMBER(5, -1).
        std::vector<std::pair<std::string, FieldReply>> attributes;
        const wchar_t* name;
    };
    const FieldReply unread = FailedReply(JDWPError::INVALID_FIELDID);
    // VARCHAR2 prints its length only when that is above 0: 30 gives VARCHAR2(30), while 0, -5 and
    // an unread field give the bare name. NUMBER goes bare for the pairs 0, 0 and -1, -1, yet
    // prints 0, -127 and -1, 0, so one figure out of the ordinary is enough.
    // INTERVAL_DAY_TO_SECOND goes by the seconds alone: 2, 0 is bare although the days are known,
    // and -1, 3 is printed although they are not.
    const Case cases[] = {
        {JTypeEnum::VARCHAR2, {{"_maxLength", IntReply(30)}}, L"VARCHAR2(30)"},
        {JTypeEnum::VARCHAR2, {{"_maxLength", IntReply(0)}}, L"VARCHAR2"},
        {JTypeEnum::VARCHAR2, {{"_maxLength", IntReply(-5)}}, L"VARCHAR2"},
        {JTypeEnum::VARCHAR2, {{"_maxLength", unread}}, L"VARCHAR2"},
        {JTypeEnum::VARCHAR2, {{"_maxLength", Tagged('J', ByteBuilder().I64(30))}}, L"VARCHAR2"},
        {JTypeEnum::NVARCHAR2, {{"_maxLength", IntReply(100)}}, L"NVARCHAR2(100)"},
        {JTypeEnum::LONG, {{"_maxLength", IntReply(32760)}}, L"LONG(32760)"},
        {JTypeEnum::RAW, {{"_maxLength", IntReply(2000)}}, L"RAW(2000)"},
        {JTypeEnum::LONGRAW, {{"_maxLength", IntReply(2000)}}, L"LONGRAW"},
        {JTypeEnum::ROWID, {{"_maxLength", IntReply(2000)}}, L"ROWID"},
        {JTypeEnum::UROWID, {{"_maxLength", IntReply(2000)}}, L"UROWID"},
        {JTypeEnum::MLSLABEL, {{"_maxLength", IntReply(2000)}}, L"MLSLABEL"},
        {JTypeEnum::CHAR, {{"_length", IntReply(10)}}, L"CHAR(10)"},
        {JTypeEnum::NCHAR, {{"_length", IntReply(1)}}, L"NCHAR(1)"},
        {JTypeEnum::FLOAT, {{"_binaryPrecision", IntReply(126)}}, L"FLOAT(126)"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(10)}, {"_scale", IntReply(2)}}, L"NUMBER(10, 2)"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(0)}, {"_scale", IntReply(0)}}, L"NUMBER"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(-1)}, {"_scale", IntReply(-1)}}, L"NUMBER"},
        {JTypeEnum::NUMBER, {{"_precision", unread}, {"_scale", unread}}, L"NUMBER"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(38)}, {"_scale", IntReply(0)}}, L"NUMBER(38, 0)"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(0)}, {"_scale", IntReply(-127)}}, L"NUMBER(0, -127)"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(5)}, {"_scale", unread}}, L"NUMBER(5, -1)"},
        {JTypeEnum::NUMBER, {{"_precision", IntReply(-1)}, {"_scale", IntReply(0)}}, L"NUMBER(-1, 0)"},
        {JTypeEnum::INTERVALDS,
         {{"_daysPrecision", IntReply(2)}, {"_secondsPrecision", IntReply(6)}},
         L"INTERVAL_DAY_TO_SECOND(2, 6)"},
        {JTypeEnum::INTERVALDS,
         {{"_daysPrecision", IntReply(2)}, {"_secondsPrecision", IntReply(0)}},
         L"INTERVAL_DAY_TO_SECOND"},
        {JTypeEnum::INTERVALDS,
         {{"_daysPrecision", unread}, {"_secondsPrecision", IntReply(3)}},
         L"INTERVAL_DAY_TO_SECOND(-1, 3)"},
        {JTypeEnum::INTERVALDS,
         {{"_daysPrecision", IntReply(9)}, {"_secondsPrecision", unread}},
         L"INTERVAL_DAY_TO_SECOND"},
        {JTypeEnum::INTERVALYM, {{"_yearsPrecision", IntReply(4)}}, L"INTERVAL_YEAR_TO_MONTH(4)"},
        {JTypeEnum::TIMESTAMP, {{"_secondsPrecision", IntReply(6)}}, L"TIMESTAMP(6)"},
        {JTypeEnum::TIMESTAMPLTZ, {{"_secondsPrecision", IntReply(9)}}, L"TIMESTAMP_WITH_LOCAL_TIMEZONE(9)"},
        {JTypeEnum::TIMESTAMPTZ, {{"_secondsPrecision", IntReply(3)}}, L"TIMESTAMP_WITH_TIMEZONE(3)"},
        {JTypeEnum::KIVINTEGER, {{"_minValue", IntReply(-10)}, {"_maxValue", IntReply(10)}}, L"KIV_INTEGER"},
        {JTypeEnum::BINARY_DOUBLE, {}, L"BINARY_DOUBLE"},
        {JTypeEnum::BINARY_FLOAT, {}, L"BINARY_FLOAT"},
        {JTypeEnum::BOOLEAN, {}, L"BOOLEAN"},
        {JTypeEnum::DATE, {}, L"DATE"},
        {JTypeEnum::BFILE, {}, L"BFILE"},
        {JTypeEnum::BLOB, {}, L"BLOB"},
        {JTypeEnum::CLOB, {}, L"CLOB"},
        {JTypeEnum::NCLOB, {}, L"NCLOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + Narrow(c.name));
        const uint64_t object = objects.Add(c.kind);
        for (const auto& [field, reply] : c.attributes) objects.Reply(object, field, reply);
        ZemloValuePtr value = Make(c.kind, object);
        // Counted after Make and before the first name, so that the difference taken at the end
        // covers just the two ValueTypeName calls.
        const size_t asked = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size();
        wchar_t* first = nullptr;
        ASSERT_EQ(value->ValueTypeName(&first), JResult::SUCCESS);
        wchar_t* second = nullptr;
        ASSERT_EQ(value->ValueTypeName(&second), JResult::SUCCESS);
        // Two separate copies for the caller to free.
        EXPECT_NE(first, second);
        EXPECT_EQ(Take(first), c.name);
        EXPECT_EQ(Take(second), c.name);
        // Attributes that were read are kept; those that failed are asked for again.
        size_t failed = 0;
        // The error is tested first, so bytes is looked into only for a reply without one. A reply
        // tagged J counts as failed too, since these fields are ints.
        for (const auto& attribute : c.attributes)
            if (attribute.second.error || attribute.second.bytes[0] != 'I') ++failed;
        // These kinds show a bare name and must not spend a request on the fields they do have:
        // _minValue and _maxValue for KIVINTEGER, _maxLength for the other four.
        const bool shows = c.kind != JTypeEnum::KIVINTEGER && c.kind != JTypeEnum::LONGRAW &&
                           c.kind != JTypeEnum::ROWID && c.kind != JTypeEnum::UROWID &&
                           c.kind != JTypeEnum::MLSLABEL;
        // The first call asks for each attribute once, and the second only for those that failed.
        // NUMBER with both fields unread costs 2 + 2 = 4 requests; with a precision of 5 and an
        // unread scale it costs 2 + 1 = 3.
        const size_t read = shows ? c.attributes.size() + failed : 0;
        EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), asked + read);
    }
}

// DATE has no figure in its name, so no field value is needed and the class lookup can be counted
// by itself: one request for the object's class and one for that class's fields, shared by three
// calls.
TEST_F(ZemloTypeNames, TheTypeIsFetchedOnceForEveryCall) {
    const uint64_t object = objects.Add(JTypeEnum::DATE);
    ZemloValuePtr value = Make(JTypeEnum::DATE, object);
    for (int i = 0; i < 3; ++i) {
        wchar_t* name = nullptr;
        ASSERT_EQ(value->ValueTypeName(&name), JResult::SUCCESS);
        EXPECT_EQ(Take(name), L"DATE");
    }
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType).size(), 1u);
    EXPECT_EQ(
        ByteReader(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType)[0].data).ObjectID(),
        object);
    EXPECT_EQ(Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Fields).size(), 1u);
    // The request for the fields has to carry the ID of the object's class, not that of the
    // object.
    EXPECT_EQ(ByteReader(Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Fields)[0].data).RefTypeID(),
              PseudoObjects::ClassOf(JTypeEnum::DATE));
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 0u);
}

// --- Attributes ---

using Accessor = std::function<int32_t(JZemloValue*, int32_t*)>;

// Turns a getter of one class into an Accessor, so that getters of different classes fit in one
// table. Method is deduced but Value is spelled out at each use: a pointer to an inherited getter
// names the base class, so it could not supply Value. The value passed in has to be a Value, as
// the cast gives null for another class.
template <class Value, class Method>
Accessor Reads(Method method) {
    // The outer parentheses are needed because a call binds tighter than ->*. The member pointer
    // is captured by copy, so the Accessor stays usable after Reads has returned.
    return [method](JZemloValue* value, int32_t* out) { return (dynamic_cast<Value*>(value)->*method)(out); };
}

// One getter and the field it reads. kind and field together set the reply and give the expected
// field ID, and kind also decides the class that read casts to, so the three have to agree within
// a row.
struct AttributeCase {
    const char* what;
    uint8_t kind;
    const char* field;
    Accessor read;
};

// Built at the first call and kept for the rest of the run, so the reference stays good in every
// test. A kind with two figures has a row for each of them.
const std::vector<AttributeCase>& Attributes() {
    static const std::vector<AttributeCase> cases = {
        {"MaxValue", JTypeEnum::KIVINTEGER, "_maxValue",
         Reads<JZemloKivInteger>(&JZemloKivInteger::MaxValue)},
        {"MinValue", JTypeEnum::KIVINTEGER, "_minValue",
         Reads<JZemloKivInteger>(&JZemloKivInteger::MinValue)},
        {"Precision", JTypeEnum::NUMBER, "_precision", Reads<JZemloNumber>(&JZemloNumber::Precision)},
        {"Scale", JTypeEnum::NUMBER, "_scale", Reads<JZemloNumber>(&JZemloNumber::Scale)},
        {"BinaryPrecision", JTypeEnum::FLOAT, "_binaryPrecision",
         Reads<JZemloFloat>(&JZemloFloat::BinaryPrecision)},
        {"CHAR Length", JTypeEnum::CHAR, "_length", Reads<JZemloChar>(&JZemloChar::Length)},
        {"NCHAR Length", JTypeEnum::NCHAR, "_length", Reads<JZemloNChar>(&JZemloNChar::Length)},
        {"VARCHAR2", JTypeEnum::VARCHAR2, "_maxLength", Reads<JZemloVarChar2>(&JZemloVarChar2::MaxLength)},
        {"NVARCHAR2", JTypeEnum::NVARCHAR2, "_maxLength",
         Reads<JZemloNVarChar2>(&JZemloNVarChar2::MaxLength)},
        {"LONG", JTypeEnum::LONG, "_maxLength", Reads<JZemloLong>(&JZemloLong::MaxLength)},
        {"LONGRAW", JTypeEnum::LONGRAW, "_maxLength", Reads<JZemloLongRaw>(&JZemloLongRaw::MaxLength)},
        {"MLSLABEL", JTypeEnum::MLSLABEL, "_maxLength", Reads<JZemloMlsLabel>(&JZemloMlsLabel::MaxLength)},
        {"RAW", JTypeEnum::RAW, "_maxLength", Reads<JZemloRaw>(&JZemloRaw::MaxLength)},
        {"UROWID", JTypeEnum::UROWID, "_maxLength", Reads<JZemloURowId>(&JZemloURowId::MaxLength)},
        {"ROWID", JTypeEnum::ROWID, "_maxLength", Reads<JZemloRowId>(&JZemloRowId::MaxLength)},
        {"TIMESTAMP", JTypeEnum::TIMESTAMP, "_secondsPrecision",
         Reads<JZemloTimeStamp>(&JZemloTimeStamp::SecondsPrecision)},
        {"TIMESTAMP_WITH_LOCAL_TIMEZONE", JTypeEnum::TIMESTAMPLTZ, "_secondsPrecision",
         Reads<JZemloTimeStampLTZ>(&JZemloTimeStampLTZ::SecondsPrecision)},
        {"TIMESTAMP_WITH_TIMEZONE", JTypeEnum::TIMESTAMPTZ, "_secondsPrecision",
         Reads<JZemloTimeStampTZ>(&JZemloTimeStampTZ::SecondsPrecision)},
        {"DaysPrecision", JTypeEnum::INTERVALDS, "_daysPrecision",
         Reads<JZemloIntervalDS>(&JZemloIntervalDS::DaysPrecision)},
        {"INTERVAL_DAY_TO_SECOND SecondsPrecision", JTypeEnum::INTERVALDS, "_secondsPrecision",
         Reads<JZemloIntervalDS>(&JZemloIntervalDS::SecondsPrecision)},
        {"YearsPrecision", JTypeEnum::INTERVALYM, "_yearsPrecision",
         Reads<JZemloIntervalYM>(&JZemloIntervalYM::YearsPrecision)},
    };
    return cases;
}

class ZemloAttributes : public ZemloValueTest {};

TEST_F(ZemloAttributes, EachAccessorFetchesItsFieldOnce) {
    // Each row gets a figure of its own, counting up from 1000: MaxValue reads 1000, MinValue
    // 1001, Precision 1002. A getter that returned another row's figure, or the -7 of a
    // neighbouring field, would fail the comparison.
    int32_t figure = 1000;
    for (const AttributeCase& c : Attributes()) {
        SCOPED_TRACE(c.what);
        const uint64_t object = objects.Add(c.kind);
        // Every attribute field of the kind answers, each with its own figure.
        for (const std::string& field : AttributeFieldsOf(c.kind))
            objects.Reply(object, field, IntReply(field == c.field ? figure : -7));
        ZemloValuePtr value = Make(c.kind, object);
        const size_t before = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size();
        int32_t read = 0;
        ASSERT_EQ(c.read(value.get(), &read), JResult::SUCCESS);
        EXPECT_EQ(read, figure);
        const std::vector<RecordedCommand> asked =
            Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
        // One request that names one field: the object's ID, a count of 1, the field's ID and then
        // the end. A getter that fetched a neighbouring field along with its own would fail at the
        // count.
        ASSERT_EQ(asked.size(), before + 1);
        ByteReader in(asked.back().data);
        EXPECT_EQ(in.ObjectID(), object);
        EXPECT_EQ(in.I32(), 1);
        EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(c.kind, c.field));
        EXPECT_TRUE(in.AtEnd());

        // Cleared so that the second call has to write the figure again, this time from what the
        // value kept.
        read = 0;
        ASSERT_EQ(c.read(value.get(), &read), JResult::SUCCESS);
        EXPECT_EQ(read, figure);
        EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), before + 1);
        ++figure;
    }
}

TEST_F(ZemloAttributes, AFailedReadLeavesTheAttributeUnreadAndTheNextCallAsksAgain) {
    struct Failure {
        const char* what;
        FieldReply reply;
        int32_t result;
    };
    const Failure failures[] = {
        {"tagged J", Tagged('J', ByteBuilder().I32(0).I32(5)), JDWPError::INTERNAL},
        {"tagged Z", Tagged('Z', ByteBuilder().U8(1).Raw({0, 0, 0})), JDWPError::INTERNAL},
        {"ends after the count", FieldReply{0, {}}, JDWPError::INTERNAL},
        {"ends in the value", FieldReply{0, {'I', 0, 0}}, JDWPError::INTERNAL},
        {"the debuggee's error", FailedReply(JDWPError::INVALID_OBJECT), JDWPError::INVALID_OBJECT},
    };
    for (const AttributeCase& c : Attributes()) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(c.what) + ", " + f.what);
            const uint64_t object = objects.Add(c.kind);
            // The fake gives out the replies in order, the broken one and then 42. The three calls
            // below fail, ask again and succeed, and then answer from the kept 42, which makes two
            // requests.
            objects.Reply(object, c.field, {f.reply, IntReply(42)});
            ZemloValuePtr value = Make(c.kind, object);
            const size_t before = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size();
            // Must still be 5 after the failure. Taking the first four bytes of the J reply for an
            // int would have made it 0.
            int32_t read = 5;
            EXPECT_EQ(c.read(value.get(), &read), f.result);
            EXPECT_EQ(read, 5);
            EXPECT_EQ(c.read(value.get(), &read), JResult::SUCCESS);
            EXPECT_EQ(read, 42);
            EXPECT_EQ(c.read(value.get(), &read), JResult::SUCCESS);
            EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), before + 2);
        }
    }
}

// The accessor and the type name share one stored length. Once Length has read 12, CHAR(12) is put
// together without another request; with a store for each, the count at the end would be 2.
TEST_F(ZemloAttributes, ALengthReadForItsAccessorServesTheTypeNameToo) {
    const uint64_t object = objects.Add(JTypeEnum::CHAR);
    objects.Reply(object, "_length", IntReply(12));
    Disposed<JZemloChar> value = Make<JZemloChar>(JTypeEnum::CHAR, object);
    int32_t length = 0;
    ASSERT_EQ(value->Length(&length), JResult::SUCCESS);
    ASSERT_EQ(value->Length(&length), JResult::SUCCESS);
    EXPECT_EQ(length, 12);
    wchar_t* name = nullptr;
    ASSERT_EQ(value->ValueTypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Take(name), L"CHAR(12)");
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 1u);
}

TEST_F(ZemloAttributes, NothingEnteredIsCheckedAgainstTheAttributes) {
    const uint64_t object = objects.Add(JTypeEnum::VARCHAR2, "old");
    objects.Reply(object, "_maxLength", IntReply(2));
    Disposed<JZemloVarChar2> value = Make<JZemloVarChar2>(JTypeEnum::VARCHAR2, object);
    int32_t most = 0;
    // Read first, so that the limit of 2 is already known to the value when SetValue runs. The 15
    // characters between the quotes are stored all the same.
    ASSERT_EQ(value->MaxLength(&most), JResult::SUCCESS);
    ASSERT_EQ(value->SetValue(L"\"longer than two\""), JResult::SUCCESS);
    EXPECT_EQ(objects.ValueText(object), "longer than two");
}

}  // namespace
}  // namespace zjdwp::test
