/*
 * Asks the debuggee over raw JDWP for what one stop displays and turns the answers into lines of
 * text. Show drives it: it takes the thread's top frame, that method's variable table and the
 * slots in scope, then hands each object to ShowValue, which reads its fields and its string.
 * Variable tables and field IDs land in two maps on first success, so later stops send fewer
 * packets. A failed call or a reply that doesn't parse ends the refresh with false.
 */
#include "bench/macro/floor_refresh.h"

#include <utility>

#include "zjdwp/zjdwp.h"

namespace bench {

namespace {

constexpr char kValueField[] = "_value";

}  // namespace

bool FloorRefresh::TopFrame(RawClient& client, uint64_t thread, Frame* top) {
    std::vector<uint8_t> reply;  // ThreadReference.Frames, all of them as a front end lists them
    if (!client.Call(JThreadReference::CmdSet, JThreadReference::Cmd_Frames,
                     RawWriter().Id(thread).U32(0).U32(0xFFFFFFFF), &reply))
        return false;
    RawReader in(reply);
    const uint32_t count = in.U32();
    std::vector<Frame> frames;
    // The count comes from the reply, so the loop also ends as soon as the reader reports a
    // failure; the frames gathered until then are discarded below.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        Frame frame;
        frame.id = in.Id();
        // A JDWP location is a type tag, class ID, method ID and code index. The tag has to be
        // consumed to reach the IDs, though nothing uses it.
        in.U8();
        frame.type = in.Id();
        frame.method = in.Id();
        frame.index = in.U64();
        frames.push_back(frame);
    }
    // front() needs at least one frame. JDWP lists frames from the current one outwards, so the
    // first is the top.
    if (!in.Ok() || frames.empty()) return false;
    *top = frames.front();
    return true;
}

const std::vector<FloorRefresh::Variable>* FloorRefresh::VariablesOf(RawClient& client, const Frame& frame) {
    // The returned pointer leads into the map. Inserting into a std::map doesn't move its other
    // elements, so the pointer holds while further tables are added.
    auto found = m_tables.find(frame.method);
    if (found != m_tables.end()) return &found->second;
    std::vector<uint8_t> reply;
    if (!client.Call(JMethod::CmdSet, JMethod::Cmd_VariableTable, RawWriter().Id(frame.type).Id(frame.method),
                     &reply))
        return nullptr;
    RawReader in(reply);
    in.U32();  // argument count
    const uint32_t count = in.U32();
    std::vector<Variable> table;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        Variable variable;
        variable.codeIndex = in.U64();
        variable.name = in.String();
        variable.signature = in.String();
        variable.length = in.U32();
        variable.slot = in.U32();
        table.push_back(std::move(variable));
    }
    // A table that failed to parse is not stored, so the next stop asks for it again.
    if (!in.Ok()) return nullptr;
    return &m_tables.emplace(frame.method, std::move(table)).first->second;
}

const FloorRefresh::PseudoClass* FloorRefresh::PseudoClassOf(RawClient& client,
                                                             const std::string& signature) {
    auto found = m_classes.find(signature);
    if (found != m_classes.end()) return &found->second;
    PseudoClass pseudo;
    pseudo.kind = ZemloKindOf(signature);
    // A signature without a Zemlo kind is turned down before any packet is sent.
    if (!pseudo.kind) return nullptr;
    std::vector<uint8_t> reply;
    if (!client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
                     RawWriter().String(signature), &reply))
        return nullptr;
    RawReader type(reply);
    // The first class in the reply is the one used; its status and any further classes stay
    // unread.
    if (type.U32() < 1) return nullptr;
    type.U8();
    const uint64_t id = type.Id();
    // The ID was copied out beforehand, because this call writes its answer into the same reply
    // buffer.
    if (!type.Ok() ||
        !client.Call(JReferenceType::CmdSet, JReferenceType::Cmd_Fields, RawWriter().Id(id), &reply))
        return nullptr;
    std::map<std::string, uint64_t> byName;
    RawReader fields(reply);
    const uint32_t count = fields.U32();
    for (uint32_t i = 0; i < count && fields.Ok(); ++i) {
        const uint64_t field = fields.Id();
        byName[fields.String()] = field;
        fields.String();  // signature
        fields.U32();     // modifiers
    }
    if (!fields.Ok()) return nullptr;
    // The order here is what ShowValue relies on: index 0 is "_value", the attributes follow in
    // the kind's order. A kind with two attributes gives three field IDs.
    std::vector<std::string> wanted = {kValueField};
    wanted.insert(wanted.end(), pseudo.kind->attributes.begin(), pseudo.kind->attributes.end());
    for (const std::string& name : wanted) {
        auto field = byName.find(name);
        if (field == byName.end()) return nullptr;
        pseudo.fields.push_back(field->second);
    }
    return &m_classes.emplace(signature, std::move(pseudo)).first->second;
}

bool FloorRefresh::ShowValue(RawClient& client, const Variable& variable, uint64_t object,
                             std::string* line) {
    const PseudoClass* pseudo = PseudoClassOf(client, variable.signature);
    // A null object counts as failure, and through Show it fails the whole refresh.
    if (!pseudo || object == 0) return false;
    RawWriter get;
    get.Id(object).U32(static_cast<uint32_t>(pseudo->fields.size()));
    for (uint64_t field : pseudo->fields) get.Id(field);
    std::vector<uint8_t> reply;
    if (!client.Call(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, get, &reply)) return false;
    RawReader in(reply);
    if (in.U32() != pseudo->fields.size()) return false;
    in.U8();
    const uint64_t string = in.Id();
    std::vector<int32_t> attributes;
    // Starts at 1 because entry 0 was the string. Each attribute is read as a tag and four bytes,
    // so these fields must be ints; three fields give two attributes.
    for (size_t i = 1; i < pseudo->fields.size(); ++i) {
        in.U8();
        attributes.push_back(static_cast<int32_t>(in.U32()));
    }
    if (!in.Ok()) return false;
    std::string text;
    // For a null string no request is sent and ZemloText receives nullptr, which keeps null
    // distinct from an empty text.
    if (string != 0) {
        if (!client.Call(JStringReference::CmdSet, JStringReference::Cmd_Value, RawWriter().Id(string),
                         &reply))
            return false;
        RawReader value(reply);
        text = value.String();
        if (!value.Ok()) return false;
    }
    *line = DisplayLine(variable.name, ZemloTypeName(*pseudo->kind, attributes),
                        ZemloText(*pseudo->kind, string != 0 ? &text : nullptr));
    return true;
}

bool FloorRefresh::Show(RawClient& client, uint64_t thread, std::vector<std::string>* display) {
    Frame top;
    if (!TopFrame(client, thread, &top)) return false;
    const std::vector<Variable>* table = VariablesOf(client, top);
    if (!table) return false;
    std::vector<const Variable*> visible;
    // The range is half open: a variable with codeIndex 4 and length 10 is visible at indexes 4 to
    // 13, not at 14.
    for (const Variable& variable : *table)
        if (variable.codeIndex <= top.index && top.index < variable.codeIndex + variable.length)
            visible.push_back(&variable);
    RawWriter get;
    get.Id(thread).Id(top.id).U32(static_cast<uint32_t>(visible.size()));
    // Slots are all requested as objects, so the reply is read as a tag and an ID each, matched to
    // the variables by position.
    for (const Variable* variable : visible) get.U32(variable->slot).U8(JTag::OBJECT);
    std::vector<uint8_t> reply;
    if (!client.Call(JStackFrame::CmdSet, JStackFrame::Cmd_GetValues, get, &reply)) return false;
    RawReader got(reply);
    if (got.U32() != visible.size()) return false;
    std::vector<uint64_t> objects;
    for (size_t i = 0; i < visible.size() && got.Ok(); ++i) {
        got.U8();
        objects.push_back(got.Id());
    }
    if (!got.Ok()) return false;
    // Cleared only once the frame's values have arrived: an earlier failure leaves the caller's
    // lines untouched, a later one leaves those built so far.
    display->clear();
    for (size_t i = 0; i < visible.size(); ++i) {
        std::string line;
        if (!ShowValue(client, *visible[i], objects[i], &line)) return false;
        display->push_back(std::move(line));
    }
    return true;
}

}  // namespace bench
