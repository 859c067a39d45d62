// A fake debuggee that holds pseudo-objects of the built-in kinds: it answers the commands a Zemlo value
// sends (ObjectReference.ReferenceType, GetValues and SetValues, ReferenceType.Fields, StringReference.Value,
// VirtualMachine.CreateString) from a model that SetValues and CreateString change as a debuggee would.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp::test {

// The fields of each kind's pseudo-class besides "_value" and "_canBeNull".
inline std::vector<std::string> AttributeFieldsOf(uint8_t kind) {
    // The order within each list matters, because field IDs are derived from a field's position.
    switch (kind) {
        case JTypeEnum::KIVINTEGER:
            return {"_minValue", "_maxValue"};
        case JTypeEnum::NUMBER:
            return {"_precision", "_scale"};
        case JTypeEnum::FLOAT:
            return {"_binaryPrecision"};
        case JTypeEnum::CHAR:
        case JTypeEnum::NCHAR:
            return {"_length"};
        case JTypeEnum::TIMESTAMP:
        case JTypeEnum::TIMESTAMPLTZ:
        case JTypeEnum::TIMESTAMPTZ:
            return {"_secondsPrecision"};
        case JTypeEnum::INTERVALDS:
            return {"_daysPrecision", "_secondsPrecision"};
        case JTypeEnum::INTERVALYM:
            return {"_yearsPrecision"};
        case JTypeEnum::BFILE:
            return {"_isOpen", "_length", "_exists"};
        case JTypeEnum::BLOB:
        case JTypeEnum::CLOB:
        case JTypeEnum::NCLOB:
            return {"_isOpen", "_isTemp", "_length", "_chunkSize"};
        default:
            // The range runs from VARCHAR2 (9) to ROWID (16) and relies on those kinds being
            // numbered without a gap. Others that get here, such as DATE or BOOLEAN, have no
            // attributes.
            return kind >= JTypeEnum::VARCHAR2 && kind <= JTypeEnum::ROWID
                       ? std::vector<std::string>{"_maxLength"}
                       : std::vector<std::string>{};
    }
}

// What the fake answers to one GetValues of one field: an error, or the bytes after the count.
struct FieldReply {
    // If this is not zero, the whole command fails with it and the bytes are ignored.
    int16_t error = 0;
    std::vector<uint8_t> bytes;
};

// Puts the tag byte before the value, as GetValues returns it: the integer 5 becomes the INT tag
// followed by 0, 0, 0, 5.
inline FieldReply Tagged(uint8_t tag, const ByteBuilder& value) {
    std::vector<uint8_t> bytes{tag};
    bytes.insert(bytes.end(), value.Bytes().begin(), value.Bytes().end());
    return FieldReply{0, bytes};
}
inline FieldReply IntReply(int32_t value) {
    return Tagged(JTag::INT, ByteBuilder().I32(value));
}
inline FieldReply FailedReply(int16_t error) {
    return FieldReply{error, {}};
}

// The model behind the fake: objects with their kinds, strings, and a queue of replies for each
// field. The handlers and the methods work on one shared state, so a test can script an answer,
// let the library act, and then read what the debuggee holds.
class PseudoObjects {
  public:
    explicit PseudoObjects(FakeDebuggee& fake, IdSizes sizes = {}) : m_state(std::make_shared<State>()) {
        // Set before the handlers are installed and not changed afterwards, so it may be read
        // without the lock. The widths must be those the fake announces, or IDs would be read at
        // the wrong length.
        m_state->sizes = sizes;
        Answer(fake);
    }

    // The class ID of the kind's pseudo-class; its fields are "_value", "_canBeNull" and the kind's own.
    static uint64_t ClassOf(uint8_t kind) { return 0x100 + kind; }
    // Field IDs count up from the class ID times 16, in the order of the class's fields.
    static uint64_t FieldID(uint8_t kind, const std::string& name) {
        // For "_scale" of NUMBER (kind 5) the class is 0x105 and the position is 3, which gives
        // 0x1050 + 3 + 1 = 0x1054. A class has six fields at most, so the sixteen IDs set aside
        // for each class do not overlap.
        const std::vector<std::string> names = FieldsOf(kind);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return ClassOf(kind) * 16 + i + 1;
        // No field is announced with the ID 0, so a reply stored for a name the kind lacks is not
        // reached through the announced fields.
        return 0;
    }

    // A new pseudo-object of the kind: "_value" holds a string of the text, "_canBeNull" is true.
    uint64_t Add(uint8_t kind, const std::string& text = "text") {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Raised before use, so the first object is 0x5001 and the first string 0x9001. The ID 0
        // is never given out and stays the null object.
        const uint64_t object = ++m_state->nextObject;
        m_state->classes[object] = kind;
        const uint64_t string = ++m_state->nextString;
        m_state->strings[string] = text;
        // Just the two common fields get a reply here. Reading an attribute such as "_precision"
        // gives INVALID_FIELDID until the test sets an answer with Reply.
        m_state->replies[{object, FieldID(kind, "_value")}] = {
            Tagged(JTag::STRING, ByteBuilder(m_state->sizes).ObjectID(string))};
        m_state->replies[{object, FieldID(kind, "_canBeNull")}] = {
            Tagged(JTag::BOOLEAN, ByteBuilder().U8(1))};
        return object;
    }

    // The answers to the next GetValues of the field, one per exchange; the last one stays.
    void Reply(uint64_t object, const std::string& field, std::vector<FieldReply> replies) {
        // The object must come from Add, since at throws for an unknown one, and the list needs at
        // least one reply because the handler takes the front of the queue unasked. The new
        // replies take the place of those still waiting.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->replies[{object, FieldID(m_state->classes.at(object), field)}] = {replies.begin(),
                                                                                   replies.end()};
    }
    void Reply(uint64_t object, const std::string& field, FieldReply reply) {
        // Takes no lock here: the overload it calls does so, and a std::mutex must not be locked
        // twice by one thread.
        Reply(object, field, std::vector<FieldReply>{reply});
    }
    // The default tag is the one a JVM gives a null reference; a test can pass another, such as
    // STRING, to see that the library goes by the ID.
    void SetNull(uint64_t object, uint8_t tag = JTag::OBJECT) {
        Reply(object, "_value", Tagged(tag, ByteBuilder(m_state->sizes).ObjectID(0)));
    }
    // Every later exchange of this command answers with the error.
    void FailSetValues(int16_t error) {
        // Passing 0 makes SetValues succeed again.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->setValuesError = error;
    }

    // The text of the string "_value" holds now; "<null>" for the null object.
    std::string ValueText(uint64_t object) const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const auto& replies = m_state->replies.at({object, FieldID(m_state->classes.at(object), "_value")});
        // Reads the last reply in the queue, the one that stays, even if others are still waiting
        // before it. The tag byte is stepped over to reach the ID. A reply without a readable ID
        // also counts as "<null>", and an ID that neither Add nor CreateString gave out gives
        // "<unknown>".
        ByteReader in(replies.back().bytes, m_state->sizes);
        in.U8();
        const auto id = in.ObjectID();
        if (!id || *id == 0) return "<null>";
        const auto found = m_state->strings.find(*id);
        return found == m_state->strings.end() ? "<unknown>" : found->second;
    }

  private:
    // FieldID and the answer to ReferenceType.Fields both take their order from here, so the
    // announced IDs agree with those the replies are stored under.
    static std::vector<std::string> FieldsOf(uint8_t kind) {
        std::vector<std::string> names{"_value", "_canBeNull"};
        for (const std::string& name : AttributeFieldsOf(kind)) names.push_back(name);
        return names;
    }

    struct State {
        // Guards all members but the sizes, which are fixed before the first command.
        std::mutex mutex;
        IdSizes sizes;
        uint64_t nextObject = 0x5000;
        uint64_t nextString = 0x9000;
        std::map<uint64_t, uint8_t> classes;  // object ID -> kind
        // The key is object ID and field ID. The front of the queue is the next answer, and the
        // last entry is never removed.
        std::map<std::pair<uint64_t, uint64_t>, std::deque<FieldReply>> replies;
        std::map<uint64_t, std::string> strings;
        int16_t setValuesError = 0;
    };

    // The method shares its name with the reply type. A name before :: is looked up among types
    // and namespaces only, so Answer::Error and Answer::Ok in the handlers still mean the type.
    void Answer(FakeDebuggee& fake) {
        // The handlers capture this copy and not the object, so the state lives as long as either
        // of them.
        const std::shared_ptr<State> state = m_state;
        fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
                [state](const RecordedCommand& command) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    const auto object = ByteReader(command.data, state->sizes).ObjectID();
                    // The null object is not in the map, so a command sent for it would come back
                    // as INVALID_OBJECT.
                    const auto found = object ? state->classes.find(*object) : state->classes.end();
                    if (found == state->classes.end()) return Answer::Error(JDWPError::INVALID_OBJECT);
                    return Answer::Ok(
                        ByteBuilder(state->sizes).U8(JTypeTag::CLASS).RefTypeID(ClassOf(found->second)));
                });
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, [state](const RecordedCommand& command) {
            const auto id = ByteReader(command.data, state->sizes).RefTypeID();
            // The IDs known are 0x101 to 0x11A, for the kinds 1 to 26; subtracting 0x100 turns one
            // back into its kind. No lock is needed, since the answer follows from the kind alone.
            if (!id || *id < ClassOf(1) || *id > ClassOf(26)) return Answer::Error(JDWPError::INVALID_CLASS);
            const uint8_t kind = static_cast<uint8_t>(*id - ClassOf(0));
            const std::vector<std::string> names = FieldsOf(kind);
            ByteBuilder body(state->sizes);
            body.I32(static_cast<int32_t>(names.size()));
            for (const std::string& name : names) {
                const char* signature = name == "_value"       ? "Ljava/lang/String;"
                                        : name == "_canBeNull" ? "Z"
                                                               : "I";
                body.FieldID(FieldID(kind, name)).String(name).String(signature).I32(1);
            }
            return Answer::Ok(body);
        });
        fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues,
                [state](const RecordedCommand& command) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    ByteReader in(command.data, state->sizes);
                    const auto object = in.ObjectID();
                    // Read to get past it to the field ID. One field is answered for each command,
                    // hence the fixed count of 1 in the reply.
                    const auto count = in.I32();
                    const auto field = in.FieldID();
                    if (!object || !count || !field) return Answer::Error(JDWPError::INTERNAL);
                    const auto found = state->replies.find({*object, *field});
                    if (found == state->replies.end()) return Answer::Error(JDWPError::INVALID_FIELDID);
                    // A copy and not a reference, because pop_front on the next line destroys the
                    // element. With replies A and B queued, the first exchange gives A and each
                    // later one gives B.
                    const FieldReply reply = found->second.front();
                    if (found->second.size() > 1) found->second.pop_front();
                    if (reply.error) return Answer::Error(reply.error);
                    ByteBuilder body(state->sizes);
                    body.I32(1).Raw(reply.bytes);
                    return Answer::Ok(body);
                });
        fake.On(JObjectReference::CmdSet, JObjectReference::Cmd_SetValues,
                [state](const RecordedCommand& command) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    // Returns before the model is touched, so after a failed store ValueText still
                    // gives the old text.
                    if (state->setValuesError) return Answer::Error(state->setValuesError);
                    ByteReader in(command.data, state->sizes);
                    const auto object = in.ObjectID();
                    const auto count = in.I32();
                    const auto field = in.FieldID();
                    // Values in SetValues carry no tag, so the ID follows the field directly.
                    // Storing it replaces the whole queue of the field, including replies that a
                    // test had scripted and that were not yet used.
                    const auto value = in.ObjectID();
                    if (!object || !count || !field || !value) return Answer::Error(JDWPError::INTERNAL);
                    // A JVM tags a null reference as an object.
                    state->replies[{*object, *field}] = {Tagged(*value ? JTag::STRING : JTag::OBJECT,
                                                                ByteBuilder(state->sizes).ObjectID(*value))};
                    return Answer::Ok();
                });
        fake.On(JStringReference::CmdSet, JStringReference::Cmd_Value,
                [state](const RecordedCommand& command) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    const auto id = ByteReader(command.data, state->sizes).ObjectID();
                    const auto found = id ? state->strings.find(*id) : state->strings.end();
                    if (found == state->strings.end()) return Answer::Error(JDWPError::INVALID_OBJECT);
                    return Answer::Ok(ByteBuilder().String(found->second));
                });
        fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString,
                [state](const RecordedCommand& command) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    const auto text = ByteReader(command.data, state->sizes).String();
                    if (!text) return Answer::Error(JDWPError::INTERNAL);
                    // Each request makes a new string, even for a text that exists already. Its ID
                    // is what a following SetValues stores and what ValueText then looks up.
                    const uint64_t id = ++state->nextString;
                    state->strings[id] = *text;
                    return Answer::Ok(ByteBuilder(state->sizes).ObjectID(id));
                });
    }

    std::shared_ptr<State> m_state;
};

// Reaches the value factory.
class ValueProbe : public MirrorProbe {
  public:
    using JMirror::CreateZemloValue;
    using MirrorProbe::MirrorProbe;
};

// Reaches the display limit of the text kinds.
struct DisplayLimit : JZemloValue {
    // Returns a reference to the static member itself, so a change applies to all values and
    // outlasts the test; whoever sets it must put the old number back.
    static int32_t& Chars() { return s_maxValueLen; }
};

// A connected virtual machine whose debuggee holds pseudo-objects; a value of the kind is made for one of
// them.
class ZemloValueTest : public ::testing::Test {
  protected:
    // Within the initialisers the name means the parameter and not the member, which is declared
    // last and not yet set when the connection is built. Connection and model must get the same
    // widths.
    explicit ZemloValueTest(IdSizes sizes = {})
        : connected(sizes), objects(connected.fake, sizes), sizes(sizes) {}
    void SetUp() override { ASSERT_NE(connected.vm, nullptr); }

    // The object ID as the library keeps it, at the announced width.
    Id Kept(uint64_t object) const { return Id(object, sizes.object); }

    // Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
    // failure the result is therefore empty, and a caller that goes on to use it should check it
    // first. T can name a more specific value class to reach its own methods.
    template <class T = JZemloValue>
    Disposed<T> Make(uint8_t kind, uint64_t object) {
        JValue* made = nullptr;
        EXPECT_EQ(probe.CreateZemloValue(kind, Kept(object), &made), JResult::SUCCESS);
        T* value = dynamic_cast<T*>(made);
        EXPECT_NE(value, nullptr) << int{kind};
        // A value of an unexpected class has no owner yet, so it is disposed of here.
        if (!value && made) made->Dispose();
        return Disposed<T>(value);
    }

    std::vector<RecordedCommand> Sent(uint8_t commandSet, uint8_t command) const {
        return fake.CommandsOf(commandSet, command);
    }
    // Every command after the start-up exchange.
    size_t SentCount() const { return fake.Commands().size(); }

    // Declared before the members that use it: the fake is a reference into it, the model installs
    // its handlers on that fake, and the probe takes its virtual machine.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    PseudoObjects objects;
    ValueProbe probe{connected.vm};
    IdSizes sizes;
};

}  // namespace zjdwp::test
