// Composite event packets taken apart at odd ID widths: every kind, every cut, and what the registry keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Ahead of the byte builder, whose IdSizes would hide the library's own from it.
#include "tests/support/offline_vm.h"

#include "core/transport.h"
#include "events/event_decoder.h"
#include "tests/support/byte_builder.h"
#include "tests/support/event_waits.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// Every width differs, so that reading one kind of ID at another's width shows.
const IdSizes kSizes{3, 2, 6, 4, 8};
// Each of these IDs has a distinct non-zero byte at every position of its width: six bytes for the
// threads, four for the unit. A read that is too short, shifted or in the wrong byte order
// therefore gives another number.
constexpr uint64_t kThread = 0xA1A2A3A4A5A6;
constexpr uint64_t kOtherThread = 0xB1B2B3B4B5B6;
constexpr uint64_t kUnitID = 0xC1C2C3C4;
constexpr int32_t kPrepared = JClassStatus::VERIFIED | JClassStatus::PREPARED;
// The class ID fills four bytes, the method ID two and the index eight, so with the tag a location
// takes 1 + 4 + 2 + 8 = 15 bytes on the wire. kCatch uses other IDs and another index, so a throw
// location handed out as the catch location fails the comparison.
const WireLocation kWhere{JTypeTag::CLASS, 0xD1D2D3D4, 0xE1E2, 0x0102030405060708};
const WireLocation kCatch{JTypeTag::CLASS, 0xF1F2F3F4, 0x0F0E, 12};
const char kUnitSignature[] = "L$Ruvano/Package/APP/PKG_A;";

// Turns the library's record into the builder's plain struct, so that what was decoded can be
// compared with what was written. Each ID is read back at the width kSizes gives its kind.
WireLocation Wire(const JDWPLocation& location) {
    return {location.typeTag, IdNumber(location.classID, kSizes.refType),
            IdNumber(location.methodID, kSizes.method), location.index};
}

// Builders in these tests must start here: it ties them to kSizes, the widths the VMs are also
// constructed with. A builder with other widths would write IDs that the decoder splits at the
// wrong places.
ByteBuilder Body() {
    return ByteBuilder(kSizes);
}

// A packet of one event: policy, count 1, kind, request ID, then the payload.
ByteBuilder OneEvent(uint8_t kind, int32_t requestID, const ByteBuilder& payload) {
    // The header takes 1 + 4 + 1 + 4 = 10 bytes, so a payload always starts at offset 10. The
    // policy and the count belong to the set, the kind and the request ID to the event.
    ByteBuilder body = Body();
    body.U8(JSuspendPolicy::EVENT_THREAD).I32(1).U8(kind).I32(requestID).Raw(payload.Bytes());
    return body;
}

// The thread ID that an event's Thread hands out.
template <class Event>
uint64_t ThreadOf(const Event& event) {
    JThreadReference* thread = nullptr;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // On failure the result is 0, which none of the thread IDs used here equals, so the caller's
    // comparison fails as well.
    EXPECT_EQ(event.Thread(&thread), JResult::SUCCESS);
    if (!thread) return 0;
    // The thread reference belongs to the caller. The guard releases it on return, after the ID
    // has been turned into a number.
    ThreadPtr held(thread);
    return IdNumber(thread->ThreadID(), kSizes.object);
}

// Returns null when no type is registered under the ID, and the tests use that as their sign of
// absence. The pointer is the registry's own mirror, so callers must not release it.
JType* RegisteredIn(const MirrorProbe& probe, uint64_t id) {
    JType* type = nullptr;
    probe.FindTypeByID(Id(id, kSizes.refType), &type);
    return type;
}

// Null stands both for an empty set and for a first event of another class, so callers assert on
// it before use. The event belongs to the set and must not be used once the set is reset.
template <class Event>
Event* First(JEventSet& set) {
    const std::vector<JEvent*> events = EventsOf(set);
    return events.empty() ? nullptr : dynamic_cast<Event*>(events[0]);
}

// Decodes hand-built bytes against a VM with no debuggee behind it, so a result can come only from
// the packet and the registry. The VM and its registry are new for each test but shared by all
// Decode calls within one.
class EventDecodingTest : public ::testing::Test {
  protected:
    // The widths are passed in the order field, method, object, reference type, frame: 3, 2, 6, 4,
    // 8. They must be those of kSizes, or packets and VM would disagree on where each ID ends.
    OfflineVM vm{kSizes.field, kSizes.method, kSizes.object, kSizes.refType, kSizes.frame};
    MirrorProbe probe{vm.get()};

    // Wraps raw bytes in a composite event command and returns the decoder's result code
    // unchecked, so that tests of broken packets can use it too. The bytes may be cut or
    // malformed.
    int32_t Decode(const std::vector<uint8_t>& bytes, zjdwp::EventSetPtr* set) {
        JDWPMessage packet(0, JEventSet::CmdSet, JEventSet::Cmd_Composite);
        packet.data.assign(bytes.begin(), bytes.end());
        return EventDecoder::Decode(vm.get(), packet, set);
    }

    JType* Registered(uint64_t id) const { return RegisteredIn(probe, id); }
};

// --- Every kind that is decoded ---

struct KindCase {
    const char* name;
    uint8_t kind;
    // Holds only what follows the request ID. OneEvent adds the header, which lets both tests that
    // walk the table choose their own request ID.
    ByteBuilder payload;
    // Checks the decoded event; the registry is reached through the probe.
    std::function<void(JEvent*, const MirrorProbe&)> check;
};

// Checks what the events with a location share: the raw thread ID, the thread reference made from
// it, and the location. The assertion on the cast leaves only this helper, not its caller, so a
// check that goes on to use the event has to cast and assert again.
template <class Event>
void ExpectLocated(JEvent* event) {
    auto* located = dynamic_cast<Event*>(event);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(IdNumber(located->ThreadID(), kSizes.object), kThread);
    EXPECT_EQ(ThreadOf(*located), kThread);
    EXPECT_EQ(Wire(located->LocationRecord()), kWhere);
}

template <class Event>
void ExpectThread(JEvent* event) {
    auto* threaded = dynamic_cast<Event*>(event);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(ThreadOf(*threaded), kThread);
}

ByteBuilder Located() {
    return Body().ObjectID(kThread).Location(kWhere);
}

// After the thread and the location come the declaring type's tag and ID, the field ID and the
// tagged object. The declaring type's ID differs from the class ID in kWhere, so the two cannot be
// swapped unnoticed. A modification event appends its new value to this.
ByteBuilder FieldPayload() {
    return Located()
        .U8(JTypeTag::CLASS)
        .RefTypeID(kUnitID)
        .FieldID(0x313233)
        .U8(JTag::OBJECT)
        .ObjectID(0x414243444546);
}

// This table feeds both the decoding test and the cut test. A newly decoded kind has to be added
// here to be covered by either; its payload must be complete, with no spare bytes, or the longest
// cuts would still decode.
std::vector<KindCase> EveryKind() {
    std::vector<KindCase> cases;
    cases.push_back({"single step", JEventKind::SINGLE_STEP, Located(),
                     [](JEvent* e, const MirrorProbe&) { ExpectLocated<JStepEvent>(e); }});
    cases.push_back({"breakpoint", JEventKind::BREAKPOINT, Located(),
                     [](JEvent* e, const MirrorProbe&) { ExpectLocated<JBreakpointEvent>(e); }});
    cases.push_back({"method entry", JEventKind::METHOD_ENTRY, Located(),
                     [](JEvent* e, const MirrorProbe&) { ExpectLocated<JMethodEntryEvent>(e); }});
    cases.push_back({"method exit", JEventKind::METHOD_EXIT, Located(),
                     [](JEvent* e, const MirrorProbe&) { ExpectLocated<JMethodExitEvent>(e); }});
    // The thrown object is tagged, and the catch location follows it at the very end. It reads
    // back as kCatch only if the tag and the six-byte object ID before it were taken at their
    // exact lengths.
    cases.push_back({"exception", JEventKind::EXCEPTION,
                     Located().U8(JTag::OBJECT).ObjectID(0x515253545556).Location(kCatch),
                     [](JEvent* e, const MirrorProbe&) {
                         ExpectLocated<JExceptionEvent>(e);
                         auto* thrown = dynamic_cast<JExceptionEvent*>(e);
                         ASSERT_NE(thrown, nullptr);
                         JObjectReference* exception = nullptr;
                         ASSERT_EQ(thrown->Exception(&exception), JResult::SUCCESS);
                         EXPECT_EQ(exception->Tag(), JTag::OBJECT);
                         EXPECT_EQ(IdNumber(exception->ObjectID(), kSizes.object), 0x515253545556u);
                         // Exception and CatchLocation hand out objects that the caller must
                         // dispose of, unlike the event itself, which stays with its set.
                         exception->Dispose();
                         JLocation* handler = nullptr;
                         ASSERT_EQ(thrown->CatchLocation(&handler), JResult::SUCCESS);
                         EXPECT_EQ(Wire(handler->Record()), kCatch);
                         handler->Dispose();
                     }});
    cases.push_back({"thread start", JEventKind::THREAD_START, Body().ObjectID(kThread),
                     [](JEvent* e, const MirrorProbe&) { ExpectThread<JThreadStartEvent>(e); }});
    cases.push_back({"thread death", JEventKind::THREAD_DEATH, Body().ObjectID(kThread),
                     [](JEvent* e, const MirrorProbe&) { ExpectThread<JThreadDeathEvent>(e); }});
    cases.push_back({"vm start", JEventKind::VM_START, Body().ObjectID(kThread),
                     [](JEvent* e, const MirrorProbe&) { ExpectThread<JVMStartEvent>(e); }});
    // The class prepare payload holds the thread, the type's tag and ID, its signature and its
    // status, in that order. The status comes after the variable-length string, so a wrong string
    // length shows up in it.
    cases.push_back({"class prepare", JEventKind::CLASS_PREPARE,
                     Body()
                         .ObjectID(kThread)
                         .U8(JTypeTag::CLASS)
                         .RefTypeID(kUnitID)
                         .String(kUnitSignature)
                         .I32(kPrepared),
                     [](JEvent* e, const MirrorProbe& probe) {
                         ExpectThread<JClassPrepareEvent>(e);
                         auto* prepared = dynamic_cast<JClassPrepareEvent*>(e);
                         ASSERT_NE(prepared, nullptr);
                         EXPECT_EQ(Text(prepared->Signature()), L"L$Ruvano/Package/APP/PKG_A;");
                         EXPECT_EQ(prepared->TypeTag(), JTypeTag::CLASS);
                         EXPECT_EQ(prepared->ClassStatus(), kPrepared);
                         // Registered before the set is handed out, with the packet's signature.
                         JType* type = RegisteredIn(probe, kUnitID);
                         // Needed before the next line reads m_signature through the pointer. The
                         // packet is the only source for this type, as the VM is offline.
                         ASSERT_NE(type, nullptr);
                         EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Package/APP/PKG_A;");
                         JReferenceType* mirror = nullptr;
                         EXPECT_EQ(prepared->ReferenceType(&mirror), JResult::SUCCESS);
                         // The event leads to the registered mirror itself, not to a copy. It
                         // stays with the registry, so it is not disposed of here as the exception
                         // was.
                         EXPECT_EQ(mirror, type);
                     }});
    // An unload carries neither a thread nor a type ID, only the signature, so the event can offer
    // no more than that and the name taken from it.
    cases.push_back({"class unload", JEventKind::CLASS_UNLOAD, Body().String(kUnitSignature),
                     [](JEvent* e, const MirrorProbe&) {
                         auto* unloaded = dynamic_cast<JClassUnloadEvent*>(e);
                         ASSERT_NE(unloaded, nullptr);
                         EXPECT_EQ(Text(unloaded->Signature()), L"L$Ruvano/Package/APP/PKG_A;");
                         // The name is made of the last two parts of the signature:
                         // L$Ruvano/Package/APP/PKG_A; loses its prefix and semicolon, and APP and
                         // PKG_A are joined by a dot.
                         EXPECT_EQ(Text(unloaded->TypeName()), L"APP.PKG_A");
                     }});
    cases.push_back({"field access", JEventKind::FIELD_ACCESS, FieldPayload(),
                     [](JEvent* e, const MirrorProbe&) { ExpectLocated<JFieldAccessEvent>(e); }});
    // The value to be stored follows the shared field payload as a tag and, for a string, a
    // six-byte object ID. Its tag differs from the object's, so ValueTag cannot pass by returning
    // the wrong one.
    cases.push_back({"field modification", JEventKind::FIELD_MODIFICATION,
                     FieldPayload().U8(JTag::STRING).ObjectID(0x616263646566),
                     [](JEvent* e, const MirrorProbe&) {
                         ExpectLocated<JFieldModificationEvent>(e);
                         auto* modified = dynamic_cast<JFieldModificationEvent*>(e);
                         ASSERT_NE(modified, nullptr);
                         EXPECT_EQ(modified->ValueTag(), JTag::STRING);
                     }});
    // This event has no payload at all, so its whole packet is the 10 bytes of the header.
    cases.push_back({"vm death", JEventKind::VM_DEATH, Body(), [](JEvent* e, const MirrorProbe&) {
                         EXPECT_NE(dynamic_cast<JVMDeathEvent*>(e), nullptr);
                     }});
    cases.push_back(
        {"vm disconnected", JEventKind::VM_DISCONNECTED, Body(),
         [](JEvent* e, const MirrorProbe&) { EXPECT_NE(dynamic_cast<JVMDisconnectEvent*>(e), nullptr); }});
    return cases;
}

TEST_F(EventDecodingTest, EveryKindBecomesItsEventWithItsPayload) {
    for (const KindCase& c : EveryKind()) {
        SCOPED_TRACE(c.name);
        // Each kind gets a VM of its own, so the class prepare check finds a type only if that
        // very packet registered it.
        OfflineVM fresh{kSizes.field, kSizes.method, kSizes.object, kSizes.refType, kSizes.frame};
        // The kind is added into the low byte, so the request ID differs from case to case and has
        // unequal upper bytes 01, 02, 03. A swapped byte order or an ID left over from another
        // event would show.
        const int32_t requestID = 0x01020300 + c.kind;
        JDWPMessage packet(0, JEventSet::CmdSet, JEventSet::Cmd_Composite);
        const std::vector<uint8_t> data = OneEvent(c.kind, requestID, c.payload).Bytes();
        packet.data.assign(data.begin(), data.end());
        // Declared after the VM, so the set and its events are destroyed first. The events point
        // back to that VM.
        zjdwp::EventSetPtr set;
        ASSERT_EQ(EventDecoder::Decode(fresh.get(), packet, &set), JResult::SUCCESS);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::EVENT_THREAD);
        const std::vector<JEvent*> events = EventsOf(*set);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->EventKind(), c.kind);
        EXPECT_EQ(events[0]->RequestID(), requestID);
        EXPECT_EQ(events[0]->VirtualMachine(), fresh.get());
        c.check(events[0], MirrorProbe(fresh.get()));
    }
}

TEST_F(EventDecodingTest, APacketCutAnywhereQueuesNothing) {
    for (const KindCase& c : EveryKind()) {
        SCOPED_TRACE(c.name);
        // The uncut packet is known to decode from the test above, so a failure here is due to the
        // cut alone. For a VM death the 10 bytes give the cuts 0 to 9, where cut 0 is an empty
        // packet.
        const std::vector<uint8_t> whole = OneEvent(c.kind, 7, c.payload).Bytes();
        // Every cut: in the header, the kind, the request ID and each field of the payload.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            // The loop stops before the full length, so each packet lacks at least one byte. The
            // required outcome is an error and no set: a partly read event must not reach the
            // host.
            zjdwp::EventSetPtr set;
            EXPECT_EQ(Decode(std::vector<uint8_t>(whole.begin(), whole.begin() + cut), &set),
                      JDWPError::INTERNAL)
                << "cut at " << cut;
            EXPECT_EQ(set, nullptr);
        }
        // A short class prepare registers nothing.
        EXPECT_EQ(Registered(kUnitID), nullptr);
    }
}

TEST_F(EventDecodingTest, EventsKeepPacketOrderAndTheirOwnRequestIDs) {
    ByteBuilder body = Body();
    // One policy and one count of 2 serve the whole set, while each event brings its own kind and
    // request ID. The second event is found only if the first one's payload was consumed exactly.
    body.U8(JSuspendPolicy::ALL).I32(2);
    body.U8(JEventKind::BREAKPOINT).I32(11).Raw(Located().Bytes());
    body.U8(JEventKind::METHOD_ENTRY).I32(12).Raw(Located().Bytes());
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(body.Bytes(), &set), JResult::SUCCESS);
    EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::ALL);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(dynamic_cast<JBreakpointEvent*>(events[0]), nullptr);
    EXPECT_EQ(events[0]->RequestID(), 11);
    EXPECT_NE(dynamic_cast<JMethodEntryEvent*>(events[1]), nullptr);
    EXPECT_EQ(events[1]->RequestID(), 12);
}

TEST_F(EventDecodingTest, ACountOfZeroGivesAnEmptySetAndANegativeOneNone) {
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(Body().U8(JSuspendPolicy::NONE).I32(0).Bytes(), &set), JResult::SUCCESS);
    ASSERT_NE(set, nullptr);
    JEventIterator* iterator = nullptr;
    ASSERT_EQ(set->EventIterator(&iterator), JResult::SUCCESS);
    // A non-null filler that is never dereferenced. It shows that NextEvent itself writes null at
    // the end of the set; a pointer that started as null would prove nothing.
    JEvent* event = reinterpret_cast<JEvent*>(this);
    EXPECT_EQ(iterator->NextEvent(&event), JDWPError::NOT_FOUND);
    EXPECT_EQ(event, nullptr);
    iterator->Dispose();
    // A negative count is a broken packet.
    for (int32_t count : {-1, -2147483647 - 1}) {
        // On the first pass the set still holds the empty one decoded above, so the null
        // afterwards shows that a failed decode clears the caller's pointer. The second count is
        // the smallest int32_t, written as a subtraction because 2147483648 does not fit an int.
        EXPECT_EQ(Decode(Body().U8(JSuspendPolicy::NONE).I32(count).Bytes(), &set), JDWPError::INTERNAL)
            << count;
        EXPECT_EQ(set, nullptr);
    }
}

TEST_F(EventDecodingTest, AnUndecodableSecondEventDiscardsTheWholePacket) {
    // The kinds JDWP has but nothing decodes, and kinds it does not have at all.
    for (uint8_t kind : {JEventKind::FRMAE_POP, JEventKind::USER_DEFINED, JEventKind::CLASS_LOAD,
                         JEventKind::EXCEPTION_CATCH, uint8_t{0}, uint8_t{42}, uint8_t{255}}) {
        ByteBuilder body = Body();
        body.U8(JSuspendPolicy::ALL).I32(2);
        body.U8(JEventKind::BREAKPOINT).I32(1).Raw(Located().Bytes());
        // Enough bytes follow the kind for an event with a location, so the error must come from
        // the kind itself and not from a short packet. The valid breakpoint before it must not be
        // delivered on its own.
        body.U8(kind).I32(2).Raw(Located().Bytes());
        zjdwp::EventSetPtr set;
        EXPECT_EQ(Decode(body.Bytes(), &set), JDWPError::INVALID_EVENT_TYPE) << int{kind};
        EXPECT_EQ(set, nullptr);
    }
}

TEST_F(EventDecodingTest, AFieldModificationValueTakesTheWidthOfItsTag) {
    // The width is the number of bytes the value takes after its tag. Primitive widths are fixed,
    // void takes none, and the reference tags all use the object ID width of this VM, which is 6.
    struct Case {
        uint8_t tag;
        int width;
    } cases[] = {
        {JTag::BYTE, 1},         {JTag::BOOLEAN, 1}, {JTag::CHAR, 2},         {JTag::SHORT, 2},
        {JTag::INT, 4},          {JTag::FLOAT, 4},   {JTag::LONG, 8},         {JTag::DOUBLE, 8},
        {JTag::TAG_VOID, 0},     {JTag::OBJECT, 6},  {JTag::STRING, 6},       {JTag::ARRAY, 6},
        {JTag::CLASS_OBJECT, 6}, {JTag::THREAD, 6},  {JTag::THREAD_GROUP, 6}, {JTag::CLASS_LOADER, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << char(c.tag));
        ByteBuilder body = Body();
        body.U8(JSuspendPolicy::ALL).I32(2);
        body.U8(JEventKind::FIELD_MODIFICATION).I32(1).Raw(FieldPayload().Bytes()).U8(c.tag);
        // If an INT were read as eight bytes instead of four, the decoder would swallow the next
        // event's kind and three bytes of its request ID. The other thread ID then could not come
        // out right.
        body.Id(0x0102030405060708, c.width);
        // The event after it reads right only if the value took exactly its width.
        body.U8(JEventKind::THREAD_START).I32(2).ObjectID(kOtherThread);
        zjdwp::EventSetPtr set;
        ASSERT_EQ(Decode(body.Bytes(), &set), JResult::SUCCESS);
        const std::vector<JEvent*> events = EventsOf(*set);
        ASSERT_EQ(events.size(), 2u);
        // The reference form of dynamic_cast throws on a wrong event class, which gtest reports as
        // a failure of the test.
        EXPECT_EQ(dynamic_cast<JFieldModificationEvent&>(*events[0]).ValueTag(), c.tag);
        EXPECT_EQ(ThreadOf(dynamic_cast<JThreadStartEvent&>(*events[1])), kOtherThread);
        // A value is no longer than its width: one byte short fails.
        if (c.width > 0) {
            std::vector<uint8_t> cut =
                OneEvent(JEventKind::FIELD_MODIFICATION, 1, FieldPayload().U8(c.tag).Id(1, c.width)).Bytes();
            // Only the last byte of the value is missing, as nothing follows it in this packet.
            // Void is left out above because it has no byte to lose.
            cut.pop_back();
            zjdwp::EventSetPtr none;
            EXPECT_EQ(Decode(cut, &none), JDWPError::INTERNAL);
        }
    }
    // A tag of no known width leaves the rest of the packet unreadable.
    zjdwp::EventSetPtr set;
    // Six bytes follow the unknown tag, so the packet is not short. The decoder has to refuse
    // because it cannot tell where the value ends, and it reports the tag rather than INTERNAL.
    EXPECT_EQ(
        Decode(OneEvent(JEventKind::FIELD_MODIFICATION, 1, FieldPayload().U8('Q').ObjectID(1)).Bytes(), &set),
        JDWPError::INVALID_TAG);
    EXPECT_EQ(set, nullptr);
}

TEST_F(EventDecodingTest, AnAllZeroCatchLocationIsAnUncaughtException) {
    // The tag does not count: with class, method and index all zero, the exception is uncaught
    // whether the tag is CLASS or 0. One non-zero part is enough to make it caught. In 0x0100 and
    // 0x01000000 only the top byte is set, so a test of the low byte alone would get them wrong.
    const struct {
        WireLocation where;
        bool caught;
    } cases[] = {
        {{JTypeTag::CLASS, 0, 0, 0}, false},         {{0, 0, 0, 0}, false},
        {{JTypeTag::CLASS, 0, 0, 1}, true},          {{JTypeTag::CLASS, 0, 0x0100, 0}, true},
        {{JTypeTag::CLASS, 0x01000000, 0, 0}, true},
    };
    for (const auto& c : cases) {
        zjdwp::EventSetPtr set;
        ASSERT_EQ(Decode(OneEvent(JEventKind::EXCEPTION, 1,
                                  Located().U8(JTag::OBJECT).ObjectID(5).Location(c.where))
                             .Bytes(),
                         &set),
                  JResult::SUCCESS);
        auto* thrown = First<JExceptionEvent>(*set);
        ASSERT_NE(thrown, nullptr);
        // Filler again, so that the null in the uncaught case is known to be written by
        // CatchLocation.
        JLocation* handler = reinterpret_cast<JLocation*>(this);
        if (!c.caught) {
            EXPECT_EQ(thrown->CatchLocation(&handler), JDWPError::INVALID_LOCATION);
            EXPECT_EQ(handler, nullptr);
            continue;
        }
        ASSERT_EQ(thrown->CatchLocation(&handler), JResult::SUCCESS);
        EXPECT_EQ(Wire(handler->Record()), c.where);
        // The location is the caller's own: it outlives the event->
        set.reset();
        EXPECT_EQ(Wire(handler->Record()), c.where);
        handler->Dispose();
    }
}

TEST_F(EventDecodingTest, LocationAndThreadAreTheCallersOwnCopies) {
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(OneEvent(JEventKind::BREAKPOINT, 1, Located()).Bytes(), &set), JResult::SUCCESS);
    auto* hit = First<JBreakpointEvent>(*set);
    ASSERT_NE(hit, nullptr);
    JLocation* first = nullptr;
    JLocation* second = nullptr;
    ASSERT_EQ(hit->Location(&first), JResult::SUCCESS);
    ASSERT_EQ(hit->Location(&second), JResult::SUCCESS);
    EXPECT_NE(first, second);
    // The handed-out location holds a record of its own at another address. A reference to the
    // event's record would dangle once the set is gone.
    EXPECT_NE(&first->Record(), &hit->LocationRecord());
    // Disposing of one copy here and of one thread reference below must leave the other usable,
    // which the checks after the reset rely on.
    first->Dispose();
    JThreadReference* thread = nullptr;
    JThreadReference* again = nullptr;
    ASSERT_EQ(hit->Thread(&thread), JResult::SUCCESS);
    ASSERT_EQ(hit->Thread(&again), JResult::SUCCESS);
    EXPECT_NE(thread, again);
    again->Dispose();
    // Destroys the event both objects came from. The ID widths are still known, as the VM lives on
    // in the fixture.
    set.reset();
    EXPECT_EQ(Wire(second->Record()), kWhere);
    EXPECT_EQ(IdNumber(thread->ThreadID(), kSizes.object), kThread);
    second->Dispose();
    thread->Dispose();
}

// --- The registry follows class prepare and unload ---

ByteBuilder Prepare(uint8_t tag, uint64_t id, const std::string& signature, int32_t status = kPrepared) {
    // Builds a whole packet, not a payload. The tag is a parameter so that interfaces and unknown
    // tags can be sent, and the status defaults to the prepared one for tests that do not look at
    // it.
    return OneEvent(JEventKind::CLASS_PREPARE, 3,
                    Body().ObjectID(kThread).U8(tag).RefTypeID(id).String(signature).I32(status));
}

// With no type ID in an unload packet, the decoder can match the registered type only by
// signature. The text must be exactly the one the type was prepared with.
ByteBuilder Unload(const std::string& signature) {
    return OneEvent(JEventKind::CLASS_UNLOAD, 4, Body().String(signature));
}

TEST_F(EventDecodingTest, APreparedTypeAlreadyRegisteredIsLeftAsItIs) {
    zjdwp::EventSetPtr first;
    ASSERT_EQ(Decode(Prepare(JTypeTag::CLASS, kUnitID, kUnitSignature).Bytes(), &first), JResult::SUCCESS);
    JType* registered = Registered(kUnitID);
    ASSERT_NE(registered, nullptr);
    zjdwp::EventSetPtr second;
    // The second packet has the same type ID but another signature and status, so an overwrite
    // would be visible. The registry must keep the same mirror, because the host may already hold
    // pointers to it.
    ASSERT_EQ(Decode(Prepare(JTypeTag::CLASS, kUnitID, "L$Ruvano/Package/APP/OTHER;", 1).Bytes(), &second),
              JResult::SUCCESS);
    EXPECT_EQ(Registered(kUnitID), registered);
    EXPECT_EQ(Text(registered->m_signature), L"L$Ruvano/Package/APP/PKG_A;");
    // The event keeps what the packet said.
    auto* prepared = First<JClassPrepareEvent>(*second);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(Text(prepared->Signature()), L"L$Ruvano/Package/APP/OTHER;");
    EXPECT_EQ(prepared->ClassStatus(), 1);
}

// A built-in kind's mirror asks the debuggee for its fields, which the decoder cannot: it is left alone.
TEST_F(EventDecodingTest, BuiltInKindsAreQueuedButNotRegistered) {
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(Prepare(JTypeTag::CLASS, kUnitID, "L$Ruvano/Builtin/NUMBER;").Bytes(), &set),
              JResult::SUCCESS);
    ASSERT_NE(set, nullptr);
    // The event must still reach the host although no mirror was made, so an absent registration
    // is not a decoding error.
    EXPECT_EQ(Registered(kUnitID), nullptr);
    EXPECT_NE(First<JClassPrepareEvent>(*set), nullptr);
}

// An object type's declared interface is an interface unit: registered with a mirror of its own.
TEST_F(EventDecodingTest, APreparedInterfaceIsRegisteredAsAnInterfaceType) {
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(Prepare(JTypeTag::INTERFACE, kUnitID, "L$Ruvano/Type/APP/ADDRESS_T;").Bytes(), &set),
              JResult::SUCCESS);
    auto* interfaceType = dynamic_cast<JInterfaceType*>(Registered(kUnitID));
    ASSERT_NE(interfaceType, nullptr);
    auto* prepared = First<JClassPrepareEvent>(*set);
    ASSERT_NE(prepared, nullptr);
    JReferenceType* type = nullptr;
    ASSERT_EQ(prepared->ReferenceType(&type), JResult::SUCCESS);
    // The pointers compare equal only if the event hands out the interface mirror already
    // registered, not a second one made for the call.
    EXPECT_EQ(type, interfaceType);
    wchar_t* name = nullptr;
    ASSERT_EQ(type->TypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Text(name), L"APP.ADDRESS_T");
    std::free(name);
}

TEST_F(EventDecodingTest, APreparedTypeOfNoKnownTagDiscardsThePacket) {
    zjdwp::EventSetPtr set;
    // The packet is complete apart from the tag 7, so the tag alone causes the refusal. The
    // registry is checked too, since a type left behind by a discarded packet would have no event
    // to announce it.
    EXPECT_EQ(Decode(Prepare(7, kUnitID, kUnitSignature).Bytes(), &set), JDWPError::INVALID_TAG);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(Registered(kUnitID), nullptr);
}

TEST_F(EventDecodingTest, AnUnloadedTypeLeavesTheRegistryAndIsRegisteredAgainOnRequest) {
    zjdwp::EventSetPtr prepared;
    ASSERT_EQ(Decode(Prepare(JTypeTag::CLASS, kUnitID, kUnitSignature).Bytes(), &prepared), JResult::SUCCESS);
    ASSERT_NE(Registered(kUnitID), nullptr);
    zjdwp::EventSetPtr unloaded;
    ASSERT_EQ(Decode(Unload(kUnitSignature).Bytes(), &unloaded), JResult::SUCCESS);
    // Destroyed, not only forgotten: the leak checker sees the difference.
    EXPECT_EQ(Registered(kUnitID), nullptr);
    JType* bySignature = nullptr;
    // The type must be gone from both lookups, by ID and by signature. A leftover signature entry
    // would lead to a destroyed mirror.
    EXPECT_FALSE(probe.FindTypeBySignature(L"L$Ruvano/Package/APP/PKG_A;", &bySignature));

    // The prepare event still names the type and brings it back, from what it holds.
    auto* event = First<JClassPrepareEvent>(*prepared);
    ASSERT_NE(event, nullptr);
    JReferenceType* type = nullptr;
    // The event keeps its own ID, tag and signature, so it can register the type again after the
    // unload. Asking for the type therefore changes the registry, as the next check shows.
    ASSERT_EQ(event->ReferenceType(&type), JResult::SUCCESS);
    EXPECT_EQ(Registered(kUnitID), type);
    EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Package/APP/PKG_A;");
    // Compares addresses, not text: the new mirror must own a separate signature string. Sharing
    // the event's would leave it dangling when the set is destroyed.
    EXPECT_NE(type->m_signature, event->Signature());
}

TEST_F(EventDecodingTest, AnUnloadOfAnUnknownSignatureIsStillAnEvent) {
    zjdwp::EventSetPtr prepared;
    ASSERT_EQ(Decode(Prepare(JTypeTag::CLASS, kUnitID, kUnitSignature).Bytes(), &prepared), JResult::SUCCESS);
    zjdwp::EventSetPtr set;
    ASSERT_EQ(Decode(Unload("L$Ruvano/Procedure/APP/GONE;").Bytes(), &set), JResult::SUCCESS);
    auto* unloaded = First<JClassUnloadEvent>(*set);
    ASSERT_NE(unloaded, nullptr);
    EXPECT_EQ(Text(unloaded->Signature()), L"L$Ruvano/Procedure/APP/GONE;");
    // The name comes from the signature in the packet, as no type of that signature was ever
    // registered. The unrelated unit must stay registered.
    EXPECT_EQ(Text(unloaded->TypeName()), L"APP.GONE");
    EXPECT_NE(Registered(kUnitID), nullptr);
}

// --- Connection events ---

TEST_F(EventDecodingTest, TheSynthesisedDisconnectionIsOneDisconnectEvent) {
    const std::unique_ptr<JDWPMessage> packet = MakeDisconnectPacket();
    zjdwp::EventSetPtr set;
    // The packet made for a lost connection goes through the same decoder as one from the
    // debuggee, so its layout has to follow the same rules.
    ASSERT_EQ(EventDecoder::Decode(vm.get(), *packet, &set), JResult::SUCCESS);
    EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(dynamic_cast<JVMDisconnectEvent*>(events[0]), nullptr);
    EXPECT_EQ(events[0]->RequestID(), 0);
    JEventRequest* request = reinterpret_cast<JEventRequest*>(this);
    // Request ID 0 belongs to no request. That is a normal answer, so the call succeeds and the
    // pointer, filled with a non-null value beforehand, becomes null.
    EXPECT_EQ(events[0]->Request(&request), JResult::SUCCESS);
    EXPECT_EQ(request, nullptr);
}

}  // namespace
}  // namespace zjdwp::test
