// The replies of the commands that build lists, answered by the test debuggee with arbitrary bytes.
//
// Input: byte 0 picks the command (modulo the table below) and, by what is left of it, how the debuggee cuts
// what it writes (a list read as it arrives, such as a class listing, meets every cut); the rest is the
// reply body the debuggee sends for it and for every other command the library sends meanwhile, except the
// few whose well-formed answers set the scene (a type's fields and methods, a method's variables). Every
// input gets a connection of its own with 8-byte IDs, so that no mirror cached from one reply meets the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_methods.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Four different numbers, so the type, method, object and thread of a scene never share an ID.
constexpr uint64_t kTypeID = 0x100;
constexpr uint64_t kMethodID = 0x200;
constexpr uint64_t kObjectID = 0x300;
constexpr uint64_t kThreadID = 0x400;
const wchar_t kUnit[] = L"L$Ruvano/Package/APP/PKG_A;";

// One input's connection to the fake debuggee. Every command without an answer of its own gets the
// fuzzed bytes; a handler put in by Answer takes the place of that default for one command.
class Scene {
  public:
    // The default goes in after m_connected is built, so whatever the library asks while
    // connecting is not answered with fuzzed bytes. Without a connection there is nothing to test,
    // hence the abort.
    explicit Scene(const Bytes& fuzzed) : m_fuzzed(fuzzed) {
        if (!m_connected.vm) std::abort();
        m_connected.fake.SetDefault([body = m_fuzzed](const RecordedCommand&) { return Answer::Ok(body); });
    }

    JVirtualMachine* vm() const { return m_connected.vm; }
    FakeDebuggee& fake() { return m_connected.fake; }

    // A unit registered with its signature, so that asking for it sends nothing.
    JReferenceType* Unit() {
        JReferenceType* type = nullptr;
        // The ID is registered by hand, and any result but zero aborts: that would be a fault of
        // the scene, not of the input.
        if (probe.GetRefTypeByID(JTypeTag::CLASS, Id(kTypeID), NewText(kUnit), 7, &type)) std::abort();
        return type;
    }
    void Answer(uint8_t set, uint8_t command, const ByteBuilder& body) {
        // The handler keeps its own copy of the bytes, as the builder passed in may be a
        // temporary. Answer::Ok still means the type here, because a name before :: is looked up
        // without regard to functions.
        fake().On(set, command, [bytes = body.Bytes()](const RecordedCommand&) { return Answer::Ok(bytes); });
    }
    // A well-formed reply: the leading 2 is the count and must match the fields that follow. One
    // is of a number class and one a plain object, so reading values meets both.
    void AnswerFields() {
        Answer(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
               ByteBuilder()
                   .I32(2)
                   .FieldID(0x11)
                   .String("A")
                   .String("L$Ruvano/Builtin/NUMBER;")
                   .I32(1)
                   .FieldID(0x12)
                   .String("B")
                   .String("Ljava/lang/Object;")
                   .I32(9));
    }
    // The method carries kMethodID, the same ID FrameValues writes into its location; with another
    // one the frame's method would not be found.
    void AnswerMethods() {
        Answer(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, MethodsReply({{kMethodID, "RUN"}}));
    }
    // Both variables start at code index 0 and run for 100, so a frame at index 10 sees the two of
    // them.
    void AnswerVariables() {
        Answer(JMethod::CmdSet, JMethod::Cmd_VariableTable,
               VariableTableReply(1, {{0, "X", 100, 0}, {0, "Y", 100, 1, "Ljava/lang/Object;"}}));
    }

  private:
    Bytes m_fuzzed;
    ConnectedVM m_connected;

  public:
    // Declared below m_connected because members are initialised in the order of declaration and
    // this one reads m_connected.vm.
    MirrorProbe probe{m_connected.vm};
};

// Stays null when the reply yields no list, so callers that go on to use the fields test it first.
// The list is the caller's to delete.
JFieldList* FieldsOf(JReferenceType* type) {
    JFieldList* fields = nullptr;
    type->Fields(&fields);
    return fields;
}

// Needs AnswerMethods beforehand: a fuzzed method list could fail or be empty and abort here. The
// method is used after its list is deleted, as the list does not own it.
JMethod* MethodOf(JReferenceType* type) {
    JMethodList* methods = nullptr;
    if (type->Methods(&methods) || methods->empty()) std::abort();
    JMethod* method = (*methods)[0];
    delete methods;
    return method;
}

void AllThreads(Scene& scene) {
    JThreadReferenceList* threads = nullptr;
    scene.vm()->AllThreads(&threads);
    DisposeAll(threads);
}

void AllClasses(Scene& scene) {
    JReferenceTypeList* types = nullptr;
    scene.vm()->AllClasses(&types);
    delete types;
}

void ClassesBySignature(Scene& scene) {
    JReferenceTypeList* types = nullptr;
    scene.vm()->ClassesBySignature(kUnit, &types);
    delete types;
}

// The thread is made from an ID at hand, so the fuzzed bytes are first met by the frame commands.
void Frames(Scene& scene) {
    Disposed<JThreadReference> thread(new JThreadReference(scene.vm(), Id(kThreadID)));
    JStackFrameList* frames = nullptr;
    thread->Frames(&frames);
    DisposeAll(frames);
    JStackFrame* top = nullptr;
    thread->TopFrame(&top);
    Disposed<JStackFrame> held(top);
}

// AnswerFields is left out on purpose: here the field list itself is what the fuzzed bytes stand
// for.
void Fields(Scene& scene) {
    JReferenceType* type = scene.Unit();
    delete FieldsOf(type);
    JField* field = nullptr;
    type->FieldByName(L"A", &field);
}

void Methods(Scene& scene) {
    JReferenceType* type = scene.Unit();
    JMethodList* methods = nullptr;
    type->Methods(&methods);
    delete methods;
    JLocationList* locations = nullptr;
    type->AllLineLocations(&locations);
    delete locations;
}

void NestedTypes(Scene& scene) {
    JReferenceTypeList* types = nullptr;
    scene.Unit()->NestedTypes(&types);
    delete types;
}

// The fields are well formed, which leaves the fuzzed bytes to the reply that carries their
// values.
void TypeValues(Scene& scene) {
    scene.AnswerFields();
    JReferenceType* type = scene.Unit();
    std::unique_ptr<JFieldList> fields(FieldsOf(type));
    JValueList* values = nullptr;
    if (fields) type->GetValues(fields.get(), &values);
    DisposeAll(values);
}

// With a sound method list the fuzzed bytes reach the line table, which is then asked for as
// locations, as line numbers and as the method's start.
void LineTable(Scene& scene) {
    scene.AnswerMethods();
    JMethod* method = MethodOf(scene.Unit());
    JLocationList* locations = nullptr;
    method->AllLineLocations(&locations);
    delete locations;
    JLineNumberList* lines = nullptr;
    method->AllLineNumbers(&lines);
    delete lines;
    JLocation* first = nullptr;
    method->Location(&first);
    Disposed<JLocation> held(first);
}

void VariableTable(Scene& scene) {
    scene.AnswerMethods();
    JMethod* method = MethodOf(scene.Unit());
    JLocalVariableList* variables = nullptr;
    method->Variables(&variables);
    delete variables;
    method->Arguments(&variables);
    delete variables;
    bool function = false;
    method->IsFunction(&function);
}

void FrameValues(Scene& scene) {
    scene.AnswerMethods();
    scene.AnswerVariables();
    // Called for its effect: it registers the type whose ID the location below names.
    scene.Unit();
    auto* where = new JDWPLocation;
    where->typeTag = JTypeTag::CLASS;
    // All 8 bytes are copied, the width of the IDs on this connection.
    std::copy_n(Id(kTypeID).bytes, 8, where->classID);
    std::copy_n(Id(kMethodID).bytes, 8, where->methodID);
    where->index = 10;
    Disposed<JStackFrame> frame(new JStackFrame(scene.vm(), Id(0x500), where, Id(kThreadID)));
    JLocalVariableList* variables = nullptr;
    // Methods and variables have well-formed answers, so a failure is the scene's own. The fuzzed
    // bytes come in with GetValues.
    if (frame->VisibleVariables(&variables)) std::abort();
    std::unique_ptr<JLocalVariableList> held(variables);
    JValueList* values = nullptr;
    frame->GetValues(variables, &values);
    DisposeAll(values);
}

JValue* Object(Scene& scene, uint8_t tag) {
    JValue* value = nullptr;
    if (scene.probe.CreateObjectValue(tag, JTypeEnum::REFERENCE, Id(kObjectID), &value)) std::abort();
    return value;
}

// The casts here and in ArrayValues rest on the tag given to Object, which decides the kind of
// mirror created.
void ObjectValues(Scene& scene) {
    scene.AnswerFields();
    std::unique_ptr<JFieldList> fields(FieldsOf(scene.Unit()));
    Disposed<JValue> object(Object(scene, JTag::OBJECT));
    JValueList* values = nullptr;
    if (fields) static_cast<JObjectReference*>(object.get())->GetValues(fields.get(), &values);
    DisposeAll(values);
}

void ArrayValues(Scene& scene) {
    Disposed<JValue> array(Object(scene, JTag::ARRAY));
    JValueList* values = nullptr;
    // Four elements are asked for from index 0, while the reply may claim any number of any kind.
    static_cast<JArrayReference*>(array.get())->GetValues(0, 4, &values);
    DisposeAll(values);
}

using Command = void (*)(Scene&);
// The order is part of the input format: byte 0 modulo 13 indexes this table, so an insertion
// changes what saved inputs run.
const Command kCommands[] = {AllThreads,  AllClasses,   ClassesBySignature, Frames,    Fields,
                             Methods,     NestedTypes,  TypeValues,         LineTable, VariableTable,
                             FrameValues, ObjectValues, ArrayValues};

}  // namespace
}  // namespace zjdwp::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    using namespace zjdwp::test;
    if (size == 0) return 0;
    constexpr size_t kCount = sizeof kCommands / sizeof kCommands[0];
    const std::vector<size_t> cuts[] = {{}, {1}, {7}, {64}, {1000, 3}};
    const Command command = kCommands[input[0] % kCount];
    Scene scene(Bytes(input + 1, input + size));
    // The quotient picks the cut and the remainder the command: 30 gives 30 % 13 = 4, Fields, and
    // 30 / 13 = 2, pieces of 7.
    scene.fake().SetChunks(cuts[input[0] / kCount % (sizeof cuts / sizeof cuts[0])]);
    command(scene);
    return 0;
}
