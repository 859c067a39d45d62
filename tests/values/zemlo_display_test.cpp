// What a stop's display costs on the wire: the frame's variables read in one StackFrame.GetValues, then each
// Zemlo value shown as a front end shows it, its text and its type's name, each in one
// ObjectReference.GetValues of "_value" and the attributes the name shows, plus the string's text. The kinds'
// pseudo-classes are found by their signatures and their fields read once per kind and connection; the
// objects' classes are never asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_methods.h"
#include "tests/support/host_objects.h"
#include "tests/values/zemlo_value_debuggee.h"
#include "zjdwp/locations.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/type_components.h"

namespace zjdwp::test {
namespace {

constexpr uint64_t kThreadID = 0x0A0B;
constexpr uint64_t kFrameID = 0x0F01;
constexpr uint64_t kUnitID = 0x700;
constexpr uint64_t kMethodID = 0x71;
constexpr int64_t kHere = 10;

// The benchmarks' stop: two arguments and four locals of six kinds, the last one holding no value.
struct Shown {
    uint8_t kind;
    const char* name;
    std::vector<std::string> attributes;  // in the order the type name shows them
    std::vector<std::pair<std::string, int32_t>> figures;
    const char* text;  // null: "_value" holds the null object
    const wchar_t* line;
};

const std::vector<Shown>& Stop() {
    static const std::vector<Shown> stop = {
        {JTypeEnum::NUMBER,
         "TOTAL",
         {"_precision", "_scale"},
         {{"_precision", 10}, {"_scale", 2}},
         "1234.50",
         L"TOTAL: NUMBER(10, 2) = 1234.50"},
        {JTypeEnum::VARCHAR2,
         "LABEL",
         {"_maxLength"},
         {{"_maxLength", 30}},
         "order 42",
         L"LABEL: VARCHAR2(30) = \"order 42\""},
        {JTypeEnum::DATE, "DAY", {}, {}, "2026-12-22", L"DAY: DATE = 2026-12-22"},
        {JTypeEnum::TIMESTAMP,
         "AT",
         {"_secondsPrecision"},
         {{"_secondsPrecision", 6}},
         "18:53:07.123456",
         L"AT: TIMESTAMP(6) = 18:53:07.123456"},
        {JTypeEnum::INTERVALDS,
         "ELAPSED",
         {"_secondsPrecision", "_daysPrecision"},
         {{"_daysPrecision", 2}, {"_secondsPrecision", 6}},
         "+01 02:03:04.500000",
         L"ELAPSED: INTERVAL_DAY_TO_SECOND(2, 6) = +01 02:03:04.500000"},
        {JTypeEnum::KIVINTEGER,
         "COUNT",
         {},
         {{"_minValue", -5}, {"_maxValue", 5}},
         nullptr,
         L"COUNT: KIV_INTEGER = NULL"},
    };
    return stop;
}

std::string SignatureOf(uint8_t kind) {
    return PseudoObjects::KindSignature(kind);
}

class ZemloDisplay : public ZemloValueTest {
  protected:
    void SetUp() override {
        ZemloValueTest::SetUp();
        // The unit of the stop, registered as a class listing would; its one method and that method's
        // variables.
        JReferenceType* unit = nullptr;
        ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), NewText(L"L$Ruvano/Procedure/APP/CALC;"),
                                       JClassStatus::PREPARED, &unit),
                  JResult::SUCCESS);
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, [](const RecordedCommand&) {
            return Answer::Ok(MethodsReply({{kMethodID, "CALC"}}));
        });
        std::vector<VariableEntry> table;
        int32_t slot = 0;
        for (const Shown& shown : Stop())
            table.push_back({0, shown.name, 40, slot++, SignatureOf(shown.kind)});
        AnswerByMethod(fake, JMethod::Cmd_VariableTable, {{kMethodID, Always(VariableTableReply(2, table))}});
        // The frame's slots hold the pseudo-objects of the stop now being shown.
        fake.On(JStackFrame::CmdSet, JStackFrame::Cmd_GetValues, [this](const RecordedCommand&) {
            std::lock_guard<std::mutex> hold(m_objectsLock);
            ByteBuilder body;
            body.I32(static_cast<int32_t>(m_objects.size()));
            for (uint64_t object : m_objects) body.U8(JTag::OBJECT).ObjectID(object);
            return Answer::Ok(body);
        });
    }

    // New pseudo-objects for the next stop, as every call of the debuggee's method makes.
    void NextStop() {
        std::lock_guard<std::mutex> hold(m_objectsLock);
        m_objects.clear();
        for (const Shown& shown : Stop()) {
            const uint64_t object = objects.Add(shown.kind, shown.text ? shown.text : "");
            if (!shown.text) objects.SetNull(object);
            for (const auto& [field, figure] : shown.figures) objects.Reply(object, field, IntReply(figure));
            m_objects.push_back(object);
        }
    }

    // The stop shown as a front end shows it: "name: TYPE = text" for every visible variable.
    std::vector<std::wstring> Show() {
        FramePtr frame(new JStackFrame(connected.vm, Id(kFrameID), Location(), Id(kThreadID)));
        JLocalVariableList* found = nullptr;
        EXPECT_EQ(frame->VisibleVariables(&found), JResult::SUCCESS);
        std::unique_ptr<JLocalVariableList> variables(found);
        JValueList* read = nullptr;
        EXPECT_EQ(frame->GetValues(variables.get(), &read), JResult::SUCCESS);
        ValuesPtr values(read);
        std::vector<std::wstring> lines;
        for (size_t i = 0; values && i < values->size(); ++i) {
            auto* value = dynamic_cast<JZemloValue*>((*values)[i]);
            EXPECT_NE(value, nullptr);
            if (!value) continue;
            wchar_t* text = nullptr;
            const int32_t got = value->GetValue(&text);
            EXPECT_TRUE(got == JResult::SUCCESS || got == JResult::VALUE_NOT_INITIALIZED) << got;
            wchar_t* type = nullptr;
            EXPECT_EQ(value->ValueTypeName(&type), JResult::SUCCESS);
            lines.push_back(Text((*variables)[i]->m_name) + L": " + Take(type) + L" = " +
                            (got == JResult::SUCCESS ? Take(text) : L"NULL"));
        }
        return lines;
    }

    static JDWPLocation* Location() {
        auto* location = new JDWPLocation;
        location->typeTag = JTypeTag::CLASS;
        std::memcpy(location->classID, Id(kUnitID).bytes, 8);
        std::memcpy(location->methodID, Id(kMethodID).bytes, 8);
        location->index = kHere;
        return location;
    }

    // The commands sent from the `from`th on, as (command set, command).
    std::vector<std::pair<int, int>> CommandsFrom(size_t from) const {
        std::vector<std::pair<int, int>> sent;
        const std::vector<RecordedCommand> all = fake.Commands();
        for (size_t i = from; i < all.size(); ++i) sent.emplace_back(all[i].commandSet, all[i].command);
        return sent;
    }

    std::mutex m_objectsLock;
    std::vector<uint64_t> m_objects;  // read by the fake's thread too
};

TEST_F(ZemloDisplay, AStopCostsTheFramesReadAndOneReadPerValueBesideTheText) {
    const std::pair<int, int> frameValues{JStackFrame::CmdSet, JStackFrame::Cmd_GetValues};
    const std::pair<int, int> objectValues{JObjectReference::CmdSet, JObjectReference::Cmd_GetValues};
    const std::pair<int, int> stringValue{JStringReference::CmdSet, JStringReference::Cmd_Value};
    const std::pair<int, int> classes{JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature};
    const std::pair<int, int> fields{JReferenceType::CmdSet, JReferenceType::Cmd_Fields};

    // The first stop also finds each kind's pseudo-class by its signature and reads its fields, once.
    NextStop();
    size_t before = SentCount();
    std::vector<std::wstring> expected;
    for (const Shown& shown : Stop()) expected.push_back(shown.line);
    EXPECT_EQ(Show(), expected);
    std::vector<std::pair<int, int>> first = CommandsFrom(before);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], (std::pair<int, int>{JReferenceType::CmdSet, JReferenceType::Cmd_Methods}));
    EXPECT_EQ(first[1], (std::pair<int, int>{JMethod::CmdSet, JMethod::Cmd_VariableTable}));
    std::vector<std::pair<int, int>> firstExpected = {first[0], first[1], frameValues};
    for (const Shown& shown : Stop()) {
        firstExpected.push_back(classes);
        firstExpected.push_back(fields);
        firstExpected.push_back(objectValues);
        if (shown.text) firstExpected.push_back(stringValue);
    }
    EXPECT_EQ(first, firstExpected);

    // Every later stop: the frame's read, then one read of each pseudo-object and the text of its string.
    for (int stop = 0; stop < 3; ++stop) {
        SCOPED_TRACE(stop);
        NextStop();
        before = SentCount();
        EXPECT_EQ(Show(), expected);
        std::vector<std::pair<int, int>> wanted = {frameValues};
        for (const Shown& shown : Stop()) {
            wanted.push_back(objectValues);
            if (shown.text) wanted.push_back(stringValue);
        }
        EXPECT_EQ(CommandsFrom(before), wanted);
        // Each pseudo-object's one read asks "_value" first, then the attributes its type name shows.
        const std::vector<RecordedCommand> all = fake.Commands();
        size_t value = 0;
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i].commandSet != JObjectReference::CmdSet) continue;
            const Shown& shown = Stop()[value];
            ByteReader in(all[i].data);
            EXPECT_EQ(in.ObjectID(), m_objects[value]);
            EXPECT_EQ(in.I32(), static_cast<int32_t>(1 + shown.attributes.size()));
            EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(shown.kind, "_value"));
            for (const std::string& attribute : shown.attributes)
                EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(shown.kind, attribute)) << attribute;
            EXPECT_TRUE(in.AtEnd());
            ++value;
        }
        EXPECT_EQ(value, Stop().size());
    }
    EXPECT_EQ(fake.CountOf(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType), 0u);
}

// A front end that asks for the type's name before the text: the attributes in one read, then "_value" in
// another; the name's attributes are kept, so the text costs no more than its own read.
TEST_F(ZemloDisplay, TheNameFirstReadsTheAttributesThenTheTextAlone) {
    NextStop();
    (void)Show();  // the kinds found, their fields read
    NextStop();
    const uint64_t object = m_objects[0];  // a NUMBER
    JValue* made = nullptr;
    ASSERT_EQ(probe.CreateZemloValue(JTypeEnum::NUMBER, Kept(object), &made), JResult::SUCCESS);
    ZemloValuePtr value(static_cast<JZemloValue*>(made));
    const size_t before = SentCount();
    wchar_t* name = nullptr;
    ASSERT_EQ(value->ValueTypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Take(name), L"NUMBER(10, 2)");
    wchar_t* text = nullptr;
    ASSERT_EQ(value->GetValue(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"1234.50");
    ASSERT_EQ(value->ValueTypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Take(name), L"NUMBER(10, 2)");
    const std::vector<RecordedCommand> all = fake.Commands();
    ASSERT_EQ(all.size(), before + 3);
    ByteReader names(all[before].data);
    EXPECT_EQ(names.ObjectID(), object);
    EXPECT_EQ(names.I32(), 2);
    EXPECT_EQ(names.FieldID(), PseudoObjects::FieldID(JTypeEnum::NUMBER, "_precision"));
    EXPECT_EQ(names.FieldID(), PseudoObjects::FieldID(JTypeEnum::NUMBER, "_scale"));
    ByteReader texts(all[before + 1].data);
    EXPECT_EQ(texts.ObjectID(), object);
    EXPECT_EQ(texts.I32(), 1);
    EXPECT_EQ(texts.FieldID(), PseudoObjects::FieldID(JTypeEnum::NUMBER, "_value"));
    EXPECT_EQ(all[before + 2].commandSet, JStringReference::CmdSet);
}

// A class listing registers the kinds' pseudo-classes without reading their fields; the first value of a
// kind reads them then, once, and no class is looked up by signature.
TEST_F(ZemloDisplay, AListedPseudoClassReadsItsFieldsWhenAValueFirstNeedsThem) {
    ByteBuilder listing;
    listing.I32(2);
    for (uint8_t kind : {JTypeEnum::NUMBER, JTypeEnum::VARCHAR2})
        listing.U8(JTypeTag::CLASS).RefTypeID(PseudoObjects::ClassOf(kind)).String(SignatureOf(kind)).I32(7);
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses,
            [body = listing.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(connected.vm->AllClasses(&units), JResult::SUCCESS);
    EXPECT_TRUE(units->empty());
    delete units;
    EXPECT_EQ(fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Fields), 0u);

    NextStop();
    EXPECT_EQ(Show()[0], Stop()[0].line);
    const std::vector<RecordedCommand> fieldsAsked =
        fake.CommandsOf(JReferenceType::CmdSet, JReferenceType::Cmd_Fields);
    // Four kinds were found by signature; the two listed ones were not.
    EXPECT_EQ(fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 4u);
    ASSERT_EQ(fieldsAsked.size(), 6u);
    EXPECT_EQ(ByteReader(fieldsAsked[0].data).RefTypeID(), PseudoObjects::ClassOf(JTypeEnum::NUMBER));
    EXPECT_EQ(ByteReader(fieldsAsked[1].data).RefTypeID(), PseudoObjects::ClassOf(JTypeEnum::VARCHAR2));
    NextStop();
    (void)Show();
    EXPECT_EQ(fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Fields), 6u);
}

}  // namespace
}  // namespace zjdwp::test
