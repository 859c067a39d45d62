/*
 * Runs the built-in value kinds against a fake debuggee: creating them, showing their text,
 * storing an entered text or null, and asking whether null is allowed. A value starts with its
 * kind and an object ID; the first call that needs more looks up the object's class and fields,
 * which are kept, whereas the text is fetched on every call. Storing makes a new string in the
 * debuggee and then points _value at it. The recorded commands hold both paths to the requests
 * they may send and show that refused input stores nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "tests/values/zemlo_value_debuggee.h"

namespace zjdwp::test {
namespace {

// Relies on the text kinds being numbered without a gap, from 7 for CHAR to 11 for LONG in the
// creation table below. A new kind placed between them would be expected to show quotes.
bool IsTextKind(uint8_t kind) {
    return kind >= JTypeEnum::CHAR && kind <= JTypeEnum::LONG;
}

// Gives each class a plain function whose address fits a table column. A class derived from Kind
// passes too, and a null value gives false.
template <class Kind>
bool IsA(JValue* value) {
    return dynamic_cast<Kind*>(value) != nullptr;
}

// --- Creation ---

TEST(ZemloValueCreation, EveryKindMakesItsClassAndAsksNothing) {
    // The third size makes object IDs four bytes wide. Of the eight bytes in id the value may keep
    // only the first four, and the rest of its ID has to be zero, as kept spells out.
    ConnectedVM connected(IdSizes{8, 8, 4, 8, 8});
    ValueProbe probe(connected.vm);
    // Taken once the connection stands, so that what connecting sent does not count in the
    // comparison at the end.
    const size_t before = connected.fake.Commands().size();
    const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t kept[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    struct Case {
        uint8_t kind;
        bool (*isItsClass)(JValue*);
    };
    // The numbers are written out instead of named, so the table pins down which number makes
    // which class and would fail if a kind were renumbered.
    const Case cases[] = {
        {1, &IsA<JZemloBinaryDouble>},  {2, &IsA<JZemloBinaryFloat>},  {3, &IsA<JZemloKivInteger>},
        {4, &IsA<JZemloBoolean>},       {5, &IsA<JZemloNumber>},       {6, &IsA<JZemloFloat>},
        {7, &IsA<JZemloChar>},          {8, &IsA<JZemloNChar>},        {9, &IsA<JZemloVarChar2>},
        {10, &IsA<JZemloNVarChar2>},    {11, &IsA<JZemloLong>},        {12, &IsA<JZemloLongRaw>},
        {13, &IsA<JZemloMlsLabel>},     {14, &IsA<JZemloRaw>},         {15, &IsA<JZemloURowId>},
        {16, &IsA<JZemloRowId>},        {17, &IsA<JZemloDate>},        {18, &IsA<JZemloTimeStamp>},
        {19, &IsA<JZemloTimeStampLTZ>}, {20, &IsA<JZemloTimeStampTZ>}, {21, &IsA<JZemloIntervalDS>},
        {22, &IsA<JZemloIntervalYM>},   {23, &IsA<JZemloBFile>},       {24, &IsA<JZemloBlob>},
        {25, &IsA<JZemloClob>},         {26, &IsA<JZemloNClob>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        JValue* value = nullptr;
        ASSERT_EQ(probe.CreateZemloValue(c.kind, id, &value), JResult::SUCCESS);
        EXPECT_TRUE(c.isItsClass(value));
        EXPECT_EQ(value->ValueKind(), c.kind);
        EXPECT_EQ(value->Tag(), JTag::OBJECT);
        EXPECT_TRUE(value->IsZemlo());
        // The large-object kinds are the last four, 23 to 26, so one comparison tells whether the
        // value has to be a JZemloLob.
        EXPECT_EQ(dynamic_cast<JZemloLob*>(value) != nullptr, c.kind >= JTypeEnum::BFILE);
        EXPECT_EQ(std::memcmp(value->ObjectID(), kept, 8), 0);
        // Each value is disposed of before the pointer is used for the next one, here and in the
        // loop over the tags.
        value->Dispose();

        // The factory of every value hands the built-in kinds over whatever the tag.
        for (uint8_t tag : {JTag::OBJECT, JTag::STRING, JTag::ARRAY, JTag::CLASS_OBJECT}) {
            ASSERT_EQ(probe.CreateObjectValue(tag, c.kind, id, &value), JResult::SUCCESS) << tag;
            EXPECT_TRUE(c.isItsClass(value));
            // The kind outweighs the tag: a value asked for as a string or an array still reports
            // itself as an object.
            EXPECT_EQ(value->Tag(), JTag::OBJECT);
            value->Dispose();
        }
    }
    // One number below the range 1 to 26, two just above it, and the largest a byte can hold.
    for (uint8_t kind : {uint8_t{0}, uint8_t{27}, uint8_t{28}, uint8_t{255}}) {
        // The address 1 is only a marker and is never followed. A refused kind has to leave the
        // caller's pointer as it was.
        JValue* untouched = reinterpret_cast<JValue*>(1);
        EXPECT_EQ(probe.CreateZemloValue(kind, id, &untouched), JDWPError::NOT_IMPLEMENTED) << int{kind};
        EXPECT_EQ(untouched, reinterpret_cast<JValue*>(1));
    }
    EXPECT_EQ(connected.fake.Commands().size(), before);
}

// --- Display text ---

class ZemloValueText : public ZemloValueTest {};

TEST_F(ZemloValueText, TextKindsAreQuotedAndCutTheOthersShownAsTheyAre) {
    // Two letters, so that the result shows which part was kept: the first 1000 characters are 600
    // a and 400 b.
    const std::string longText = std::string(600, 'a') + std::string(900, 'b');
    struct Case {
        const char* what;
        std::string text;
        size_t shownChars;  // of the text, for the text kinds
    };
    // These figures hold for a display limit of 1000, which has to be in force when the test runs.
    // Exactly 1000 characters stay whole and 1001 lose one. Quotes inside the text are not escaped
    // and count like other characters, which makes the third text 8 long.
    const Case cases[] = {
        {"abc", "abc", 3},
        {"empty", "", 0},
        {"inner quotes", "say \"hi\"", 8},
        {"1000 characters", std::string(1000, 'x'), 1000},
        {"1001 characters", std::string(1001, 'x'), 1000},
        {"1500 characters", longText, 1000},
        // U+1F600 as its 1000th character: one unit of 32-bit text, a surrogate pair of 16-bit text, which
        // goes whole rather than be parted, so 999 units are shown.
        {"a pair at the cut", std::string(999, 'x') + "\xF0\x9F\x98\x80y",
         sizeof(wchar_t) == 2 ? 999u : 1000u},
    };
    for (uint8_t kind = 1; kind <= 26; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + c.what);
            const uint64_t object = objects.Add(kind, c.text);
            ZemloValuePtr value = Make(kind, object);
            ASSERT_NE(value, nullptr);
            wchar_t* text = nullptr;
            ASSERT_EQ(value->GetValue(&text), JResult::SUCCESS);
            // Decoded before it is cut, because shownChars counts wchar_t units and not UTF-8
            // bytes.
            const std::wstring wide =
                DecodeUtf8(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
            // The limit applies to the text without its quotes, so a text cut at 1000 units comes
            // back 1002 long. Kinds that are not text have neither quotes nor a cut, and their
            // 1500 characters come back whole.
            if (IsTextKind(kind))
                EXPECT_EQ(Take(text), L"\"" + wide.substr(0, c.shownChars) + L"\"");
            else
                EXPECT_EQ(Take(text), wide);
        }
    }
    // What crossed the wire for the last one: the pseudo-object's "_value", then that string's text.
    const RecordedCommand get = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).back();
    ByteReader in(get.data);
    // Taken from the request, as the loop's own object is out of scope by now. The fake pairs
    // object 0x5000 + n with string 0x9000 + n, so the string of object 0x5003 would be 0x9003.
    const uint64_t object = *in.ObjectID();
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(26, "_value"));
    EXPECT_TRUE(in.AtEnd());
    const RecordedCommand value = Sent(JStringReference::CmdSet, JStringReference::Cmd_Value).back();
    // Consecutive command IDs show that the text is asked for straight after the field, with no
    // other command between the two.
    EXPECT_EQ(value.id, get.id + 1);
    EXPECT_EQ(ByteReader(value.data).ObjectID(), 0x9000u + (object - 0x5000));
}

TEST_F(ZemloValueText, TheCutIsReadAtEveryUseAndTheTextAfresh) {
    const uint64_t object = objects.Add(JTypeEnum::VARCHAR2, "abcdefgh");
    ZemloValuePtr value = Make(JTypeEnum::VARCHAR2, object);
    // The limit is shared state outside the value, so it is put back after the loop. The checks in
    // between have to stay EXPECTs: a failing ASSERT would return from the test early and leave a
    // changed limit behind for the tests that follow.
    const int32_t saved = DisplayLimit::Chars();
    // A limit of 0 and a negative one both leave just the quotes, and a limit of 8 leaves the
    // eight characters whole.
    const std::pair<int32_t, std::wstring> limits[] = {
        {5, L"\"abcde\""}, {0, L"\"\""}, {-1, L"\"\""}, {8, L"\"abcdefgh\""}, {1000, L"\"abcdefgh\""}};
    for (const auto& [limit, shown] : limits) {
        DisplayLimit::Chars() = limit;
        wchar_t* text = nullptr;
        EXPECT_EQ(value->GetValue(&text), JResult::SUCCESS) << limit;
        EXPECT_EQ(Take(text), shown) << limit;
    }
    DisplayLimit::Chars() = saved;
    // The type and its fields once; the text on every call.
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType).size(), 1u);
    EXPECT_EQ(Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Fields).size(), 1u);
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 5u);
    EXPECT_EQ(Sent(JStringReference::CmdSet, JStringReference::Cmd_Value).size(), 5u);
}

TEST_F(ZemloValueText, ANullValueIsNotInitialisedWhateverItsTag) {
    for (uint8_t kind = 1; kind <= 26; ++kind) {
        // The null object may come tagged as a plain object or as a string, and both have to be
        // taken for null.
        for (uint8_t tag : {uint8_t{'L'}, uint8_t{'s'}}) {
            SCOPED_TRACE(std::to_string(kind) + " " + static_cast<char>(tag));
            const uint64_t object = objects.Add(kind);
            objects.SetNull(object, tag);
            ZemloValuePtr value = Make(kind, object);
            const size_t strings = Sent(JStringReference::CmdSet, JStringReference::Cmd_Value).size();
            // Starts as a marker that is not null, which proves that GetValue clears the pointer
            // when it fails. The attribute getters behave differently and leave the caller's
            // variable alone.
            wchar_t* text = reinterpret_cast<wchar_t*>(1);
            EXPECT_EQ(value->GetValue(&text), JResult::VALUE_NOT_INITIALIZED);
            EXPECT_EQ(text, nullptr);
            // A null has no string behind it, so no request for a text may follow.
            EXPECT_EQ(Sent(JStringReference::CmdSet, JStringReference::Cmd_Value).size(), strings);
        }
    }
}

TEST_F(ZemloValueText, ABrokenValueReplyIsInternal) {
    struct Case {
        const char* what;
        FieldReply reply;
        int32_t result;
    };
    // Tag L is fine for a null, as the test before this one shows, but a live object under it is
    // not taken for a string. The row cut in the ID has the right tag and only four bytes of a
    // wider ID. An error from the debuggee is passed on, while a reply that cannot be used becomes
    // INTERNAL.
    const Case cases[] = {
        {"an object that is no string", Tagged('L', ByteBuilder().ObjectID(0x77)), JDWPError::INTERNAL},
        {"an array", Tagged('[', ByteBuilder().ObjectID(0x77)), JDWPError::INTERNAL},
        {"cut in the ID", Tagged('s', ByteBuilder().I32(0x77)), JDWPError::INTERNAL},
        {"ends after the count", FieldReply{0, {}}, JDWPError::INTERNAL},
        {"the debuggee's error", FailedReply(JDWPError::INVALID_OBJECT), JDWPError::INVALID_OBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t object = objects.Add(JTypeEnum::VARCHAR2);
        objects.Reply(object, "_value", c.reply);
        ZemloValuePtr value = Make(JTypeEnum::VARCHAR2, object);
        wchar_t* text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(value->GetValue(&text), c.result);
        EXPECT_EQ(text, nullptr);
    }
    // Counted over all the rows: even the ID 0x77, which came whole but under the wrong tag, was
    // not used to ask for a text.
    EXPECT_EQ(Sent(JStringReference::CmdSet, JStringReference::Cmd_Value).size(), 0u);
}

// --- Editing ---

class ZemloValueEditing : public ZemloValueTest {};

TEST_F(ZemloValueEditing, TheEnteredTextBecomesANewStringInValue) {
    struct Case {
        uint8_t kind;
        const wchar_t* entered;
        int32_t result;
        const char* stored;    // the new string's text (UTF-8); null when nothing may be sent
        const wchar_t* shown;  // what GetValue shows afterwards
    };
    // Text kinds need a quote at each end and lose only that outer pair, so "a"b" stores a"b. A
    // single quote cannot serve as both ends and is refused. Inside quotes NULL is an ordinary
    // four-letter text. The other kinds take the entry as it stands, quotes included and with no
    // check of its meaning: 99999999999999 goes into a KIVINTEGER although it does not fit in 32
    // bits.
    const Case cases[] = {
        {JTypeEnum::VARCHAR2, L"\"new\"", JResult::SUCCESS, "new", L"\"new\""},
        {JTypeEnum::VARCHAR2, L"\"NULL\"", JResult::SUCCESS, "NULL", L"\"NULL\""},
        {JTypeEnum::VARCHAR2, L"\"a\"b\"", JResult::SUCCESS, "a\"b", L"\"a\"b\""},
        {JTypeEnum::VARCHAR2, L"\"caf\u00e9\"", JResult::SUCCESS, "caf\xc3\xa9", L"\"caf\u00e9\""},
        {JTypeEnum::CHAR, L"\"x\"", JResult::SUCCESS, "x", L"\"x\""},
        {JTypeEnum::LONG, L"\" \"", JResult::SUCCESS, " ", L"\" \""},
        {JTypeEnum::NUMBER, L"42", JResult::SUCCESS, "42", L"42"},
        {JTypeEnum::NUMBER, L"\"42\"", JResult::SUCCESS, "\"42\"", L"\"42\""},
        {JTypeEnum::KIVINTEGER, L"99999999999999", JResult::SUCCESS, "99999999999999", L"99999999999999"},
        {JTypeEnum::CLOB, L"\"quoted\"", JResult::SUCCESS, "\"quoted\"", L"\"quoted\""},
        {JTypeEnum::VARCHAR2, L"new", JDWPError::INVALID_STRING, nullptr, nullptr},
        {JTypeEnum::CHAR, L"x", JDWPError::INVALID_STRING, nullptr, nullptr},
        {JTypeEnum::NCHAR, L"\"x", JDWPError::INVALID_STRING, nullptr, nullptr},
        {JTypeEnum::NVARCHAR2, L"x\"", JDWPError::INVALID_STRING, nullptr, nullptr},
        {JTypeEnum::LONG, L"", JDWPError::INVALID_STRING, nullptr, nullptr},
        {JTypeEnum::VARCHAR2, L"\"", JDWPError::INVALID_STRING, nullptr, nullptr},
        // The empty text between the quotes is no string the debuggee can be sent.
        {JTypeEnum::VARCHAR2, L"\"\"", JDWPError::INTERNAL, nullptr, nullptr},
        {JTypeEnum::DATE, L"", JDWPError::INTERNAL, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + Narrow(c.entered));
        const uint64_t object = objects.Add(c.kind, "old");
        ZemloValuePtr value = Make(c.kind, object);
        // The recorded commands add up over the whole test, so the counts from earlier rows are
        // taken as the starting point.
        const size_t creates = Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size();
        const size_t sets = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).size();
        EXPECT_EQ(value->SetValue(c.entered), c.result);
        // A refused row stops here. Neither of the two commands of a store may have been sent, and
        // the old text is still in place.
        if (!c.stored) {
            EXPECT_EQ(Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size(), creates);
            EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).size(), sets);
            EXPECT_EQ(objects.ValueText(object), "old");
            continue;
        }
        // A store takes two commands in this order: CreateString makes the text in the debuggee,
        // and SetValues then puts the new string's ID into _value.
        const std::vector<RecordedCommand> created =
            Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString);
        ASSERT_EQ(created.size(), creates + 1);
        EXPECT_EQ(ByteReader(created.back().data).String(), c.stored);
        const std::vector<RecordedCommand> set =
            Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues);
        ASSERT_EQ(set.size(), sets + 1);
        // The body is the object's ID, a count of 1, the field's ID and the new string's ID. A tag
        // byte in front of the last ID would shift it and leave a byte over at the end.
        ByteReader in(set.back().data);
        EXPECT_EQ(in.ObjectID(), object);
        EXPECT_EQ(in.I32(), 1);
        EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(c.kind, "_value"));
        const auto stringID = in.ObjectID();  // untagged
        EXPECT_TRUE(in.AtEnd());
        // This is the ID of the string the object started with. A different one shows that _value
        // was pointed at a new string.
        EXPECT_NE(stringID, 0x9000u + (object - 0x5000));
        EXPECT_EQ(objects.ValueText(object), c.stored);
        // The text is never cached: the new one shows at once.
        wchar_t* shown = nullptr;
        ASSERT_EQ(value->GetValue(&shown), JResult::SUCCESS);
        EXPECT_EQ(Take(shown), c.shown);
    }
}

TEST_F(ZemloValueEditing, NullInAnyCaseStoresTheNullObjectWhereItMayBeNull) {
    // Without quotes the word stands for null in every mix of upper and lower case. That goes for
    // text kinds too, where other unquoted entries are refused.
    const wchar_t* nulls[] = {L"NULL", L"null", L"Null", L"nUlL"};
    for (const wchar_t* entered : nulls) {
        for (uint8_t kind : {JTypeEnum::VARCHAR2, JTypeEnum::NUMBER, JTypeEnum::BLOB}) {
            SCOPED_TRACE(std::to_string(kind) + " " + Narrow(entered));
            const uint64_t object = objects.Add(kind, "old");
            ZemloValuePtr value = Make(kind, object);
            const size_t creates = Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size();
            ASSERT_EQ(value->SetValue(entered), JResult::SUCCESS);
            // Null needs no string in the debuggee, so the store is the SetValues command alone,
            // with an object ID of 0.
            EXPECT_EQ(Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size(), creates);
            ByteReader in(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).back().data);
            EXPECT_EQ(in.ObjectID(), object);
            EXPECT_EQ(in.I32(), 1);
            EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(kind, "_value"));
            EXPECT_EQ(in.ObjectID(), 0u);
            EXPECT_TRUE(in.AtEnd());
            // Reading back goes to the debuggee again and finds the null, so the old text must not
            // turn up here.
            wchar_t* text = reinterpret_cast<wchar_t*>(1);
            EXPECT_EQ(value->GetValue(&text), JResult::VALUE_NOT_INITIALIZED);
            EXPECT_EQ(text, nullptr);
        }
    }
}

TEST_F(ZemloValueEditing, NullWhereTheValueMayNotBeNullSendsNothing) {
    const uint64_t object = objects.Add(JTypeEnum::VARCHAR2, "old");
    // A Z-tagged 0 is false. The flag has to be known before a null is sent, because a refused one
    // may not reach SetValues.
    objects.Reply(object, "_canBeNull", Tagged('Z', ByteBuilder().U8(0)));
    ZemloValuePtr value = Make(JTypeEnum::VARCHAR2, object);
    EXPECT_EQ(value->SetValue(L"NULL"), JDWPError::INVALID_STRING);
    // A false answer is kept just as a true one would be, so the second refusal costs no request.
    EXPECT_EQ(value->SetValue(L"null"), JDWPError::INVALID_STRING);
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).size(), 0u);
    EXPECT_EQ(Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size(), 0u);
    // "_canBeNull" was read once.
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 1u);
    EXPECT_EQ(objects.ValueText(object), "old");
}

TEST_F(ZemloValueEditing, TheDebuggeesAnswerToSetValuesIsTheResult) {
    const uint64_t object = objects.Add(JTypeEnum::KIVINTEGER, "1");
    ZemloValuePtr value = Make(JTypeEnum::KIVINTEGER, object);
    // The error stays in force for both stores. The text and the null each get as far as SetValues
    // and return its error, while a null pointer is refused before that, which is why the count
    // below is 2 and not 3.
    objects.FailSetValues(JDWPError::INVALID_FIELDID);
    EXPECT_EQ(value->SetValue(L"2"), JDWPError::INVALID_FIELDID);
    EXPECT_EQ(value->SetValue(L"NULL"), JDWPError::INVALID_FIELDID);
    EXPECT_EQ(value->SetValue(nullptr), JDWPError::INVALID_STRING);
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).size(), 2u);
}

// --- Can be null ---

TEST_F(ZemloValueTest, CanBeNullIsFetchedOnceAndAFailedReadAsksAgain) {
    struct Case {
        const char* what;
        std::vector<FieldReply> replies;
        std::vector<int32_t> results;  // of three calls
        bool answer;
        size_t exchanges;
    };
    const Case cases[] = {
        {"true", {Tagged('Z', ByteBuilder().U8(1))}, {0, 0, 0}, true, 1},
        {"false", {Tagged('Z', ByteBuilder().U8(0))}, {0, 0, 0}, false, 1},
        {"any byte but 0 is true", {Tagged('Z', ByteBuilder().U8(0x80))}, {0, 0, 0}, true, 1},
        {"tagged I, then Z",
         {Tagged('I', ByteBuilder().U8(1)), Tagged('Z', ByteBuilder().U8(1))},
         {JDWPError::INTERNAL, 0, 0},
         true,
         2},
        {"cut short, then an error, then Z",
         {FieldReply{0, {'Z'}}, FailedReply(JDWPError::INVALID_OBJECT), Tagged('Z', ByteBuilder().U8(0))},
         {JDWPError::INTERNAL, JDWPError::INVALID_OBJECT, 0},
         false,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t object = objects.Add(JTypeEnum::DATE);
        objects.Reply(object, "_canBeNull", c.replies);
        ZemloValuePtr value = Make(JTypeEnum::DATE, object);
        const size_t before = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size();
        for (int32_t result : c.results) {
            // Starts as the opposite of the expected answer. A success that wrote nothing would
            // therefore show, and a failure has to leave it as it is.
            bool canBeNull = !c.answer;
            EXPECT_EQ(value->CanBeNull(&canBeNull), result);
            EXPECT_EQ(canBeNull, result == 0 ? c.answer : !c.answer);
        }
        const std::vector<RecordedCommand> asked =
            Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
        EXPECT_EQ(asked.size(), before + c.exchanges);
        ByteReader in(asked.back().data);
        EXPECT_EQ(in.ObjectID(), object);
        EXPECT_EQ(in.I32(), 1);
        EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(JTypeEnum::DATE, "_canBeNull"));
    }
}

// --- The value's type ---

TEST_F(ZemloValueTest, AnObjectWhoseClassIsNoBuiltInKindIsATypeMismatch) {
    const uint64_t object = objects.Add(JTypeEnum::NUMBER, "1");
    // The registry already holds the pseudo-class as an ordinary reference type.
    JReferenceType* plain = nullptr;
    // This has to happen before the value is first used. The value gets its class from the
    // registry, and the mirror it finds there is then a plain one that is not of a built-in kind.
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(PseudoObjects::ClassOf(JTypeEnum::NUMBER)),
                                   NewText(JZemloNumberType::ZemloSignature), JClassStatus::PREPARED, &plain),
              JResult::SUCCESS);
    Disposed<JZemloNumber> value = Make<JZemloNumber>(JTypeEnum::NUMBER, object);
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(value->GetValue(&text), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(text, nullptr);
    // An entered text and a null both stop at the class, before the entry can be stored.
    EXPECT_EQ(value->SetValue(L"2"), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(value->SetValue(L"NULL"), JDWPError::TYPE_MISMATCH);
    bool canBeNull = false;
    EXPECT_EQ(value->CanBeNull(&canBeNull), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(value->ValueTypeName(&text), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(text, nullptr);
    int32_t precision = 7;
    // Precision leaves the caller's 7 alone, whereas GetValue and ValueTypeName set the caller's
    // text to null when they fail.
    EXPECT_EQ(value->Precision(&precision), JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(precision, 7);
    // Only the object's class was asked for.
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType).size(), 1u);
    // Six calls shared one request for the class, so a class that does not match is remembered as
    // well. Its fields are not fetched, since no call gets past the mismatch.
    EXPECT_EQ(Sent(JReferenceType::CmdSet, JReferenceType::Cmd_Fields).size(), 0u);
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 0u);
}

TEST_F(ZemloValueTest, AClassThatCannotBeHadIsTheDebuggeesAnswer) {
    ZemloValuePtr value = Make(JTypeEnum::VARCHAR2, 0x4444);  // no such object
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(value->GetValue(&text), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(text, nullptr);
    // The text is well formed, so it is the class lookup that fails. It comes before CreateString,
    // and so no unused string is made in the debuggee.
    EXPECT_EQ(value->SetValue(L"\"x\""), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(value->ValueTypeName(&text), JDWPError::INVALID_OBJECT);
    // Each call asks again: nothing was kept.
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType).size(), 3u);
    EXPECT_EQ(Sent(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString).size(), 0u);
}

// --- Narrow object IDs ---

class ZemloValueNarrowIDs : public ZemloValueTest {
  protected:
    // The third size is that of object IDs, four bytes here, while field and class IDs stay at
    // eight.
    ZemloValueNarrowIDs() : ZemloValueTest(IdSizes{8, 8, 4, 8, 8}) {}
};

TEST_F(ZemloValueNarrowIDs, TheNullObjectIsOfTheAnnouncedWidth) {
    const uint64_t object = objects.Add(JTypeEnum::VARCHAR2, "old");
    ZemloValuePtr value = Make(JTypeEnum::VARCHAR2, object);
    ASSERT_EQ(value->SetValue(L"NULL"), JResult::SUCCESS);
    // The reader needs these sizes to step over four-byte object IDs. The body is 4 + 4 + 8 + 4 =
    // 20 bytes: object, count, field and null. A null written eight bytes wide would leave four
    // bytes over, and AtEnd would fail.
    ByteReader in(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues).back().data, sizes);
    EXPECT_EQ(in.ObjectID(), object);
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(JTypeEnum::VARCHAR2, "_value"));
    EXPECT_EQ(in.ObjectID(), 0u);
    EXPECT_TRUE(in.AtEnd());
    wchar_t* text = nullptr;
    EXPECT_EQ(value->GetValue(&text), JResult::VALUE_NOT_INITIALIZED);
    // After a null the same value takes a text again, and the new string's ID travels at the
    // narrow width both when it is stored and when it is read back.
    ASSERT_EQ(value->SetValue(L"\"back\""), JResult::SUCCESS);
    ASSERT_EQ(value->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"\"back\"");
}

}  // namespace
}  // namespace zjdwp::test
