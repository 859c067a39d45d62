/*
 * Reads the facts of large objects through one table-driven path and checks the results, what is
 * kept, and the commands sent. Reads widens each getter to int64_t, a FactCase pairs it with its
 * field, and the tests run these constants against scripted replies. Two refusals are told apart:
 * a fact that the value's kind lacks is turned down before a command goes out, while a field
 * missing from the object's real class comes to light only once that class is known. A failed read
 * neither changes the caller's variable nor is kept.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/values/zemlo_value_debuggee.h"

namespace zjdwp::test {
namespace {

// One large-object fact as a wide integer, so that one table holds all five.
using Fact = std::function<int32_t(JZemloLob*, int64_t*)>;

// The getter's variable starts as the caller's number converted to T, and it is written back after
// a failure too. A bool getter that fails and leaves its variable alone therefore turns 77 into 1,
// while the integer getters give 77 back.
template <class T>
Fact Reads(int32_t (JZemloLob::*method)(T*)) {
    return [method](JZemloLob* lob, int64_t* out) {
        T read = static_cast<T>(*out);
        const int32_t result = (lob->*method)(&read);
        *out = static_cast<int64_t>(read);
        return result;
    };
}

// The constants of this type live for the whole run, so the tables in the tests can hold
// references and pointers to them.
struct FactCase {
    const char* name;
    const char* field;
    Fact read;
    int64_t untouched;  // what the caller's 77 reads as in the fact's own type
};

const FactCase kIsOpen{"IsOpen", "_isOpen", Reads<bool>(&JZemloLob::IsOpen), 1};
const FactCase kIsTemp{"IsTemp", "_isTemp", Reads<bool>(&JZemloLob::IsTemp), 1};
const FactCase kLength{"Length", "_length", Reads<int64_t>(&JZemloLob::Length), 77};
const FactCase kChunkSize{"ChunkSize", "_chunkSize", Reads<int32_t>(&JZemloLob::ChunkSize), 77};
const FactCase kExists{"Exists", "_exists", Reads<bool>(&JZemloLob::Exists), 1};

class ZemloLob : public ZemloValueTest {};

TEST_F(ZemloLob, EachFactIsTaggedIntAndReadInItsOwnWidth) {
    struct Case {
        const FactCase& fact;
        FieldReply reply;
        int32_t result;
        int64_t value;  // on success
    };
    const Case cases[] = {
        {kIsOpen, Tagged('I', ByteBuilder().U8(1)), JResult::SUCCESS, 1},
        {kIsOpen, Tagged('I', ByteBuilder().U8(0)), JResult::SUCCESS, 0},
        {kIsOpen, Tagged('I', ByteBuilder().U8(0x10)), JResult::SUCCESS, 1},
        {kIsOpen, Tagged('Z', ByteBuilder().U8(1)), JDWPError::INTERNAL, 0},
        {kIsOpen, FieldReply{0, {'I'}}, JDWPError::INTERNAL, 0},
        {kIsTemp, Tagged('I', ByteBuilder().U8(1)), JResult::SUCCESS, 1},
        {kIsTemp, Tagged('Z', ByteBuilder().U8(1)), JDWPError::INTERNAL, 0},
        {kLength, Tagged('I', ByteBuilder().Raw({0, 0, 0, 0, 0, 1, 0, 0})), JResult::SUCCESS, 65536},
        {kLength, Tagged('I', ByteBuilder().I64(int64_t{1} << 40)), JResult::SUCCESS, int64_t{1} << 40},
        {kLength, Tagged('I', ByteBuilder().I32(65536)), JDWPError::INTERNAL, 0},
        {kLength, Tagged('J', ByteBuilder().I64(65536)), JDWPError::INTERNAL, 0},
        {kChunkSize, Tagged('I', ByteBuilder().I32(8132)), JResult::SUCCESS, 8132},
        {kChunkSize, Tagged('I', ByteBuilder().I32(-2)), JResult::SUCCESS, -2},
        {kChunkSize, Tagged('I', ByteBuilder().I16(1)), JDWPError::INTERNAL, 0},
        {kChunkSize, Tagged('J', ByteBuilder().I32(8132)), JDWPError::INTERNAL, 0},
        {kExists, Tagged('I', ByteBuilder().U8(1)), JResult::SUCCESS, 1},
        {kExists, Tagged('Z', ByteBuilder().U8(1)), JDWPError::INTERNAL, 0},
        {kIsOpen, FailedReply(JDWPError::INVALID_OBJECT), JDWPError::INVALID_OBJECT, 0},
    };
    for (const Case& c : cases) {
        // _exists only on a BFILE, _isTemp and _chunkSize only on the others.
        const bool file = c.fact.field == std::string("_exists");
        const bool fileToo =
            file || c.fact.field == std::string("_isOpen") || c.fact.field == std::string("_length");
        std::vector<uint8_t> kinds;
        if (fileToo) kinds.push_back(JTypeEnum::BFILE);
        // _isOpen and _length run on all four kinds, _exists on BFILE alone, _isTemp and
        // _chunkSize on the other three. A kind without the fact would be refused before the
        // scripted reply was asked for.
        if (!file) kinds.insert(kinds.end(), {JTypeEnum::BLOB, JTypeEnum::CLOB, JTypeEnum::NCLOB});
        for (uint8_t kind : kinds) {
            SCOPED_TRACE(std::string(c.fact.name) + " of kind " + std::to_string(kind) + ", answer " +
                         std::to_string(c.reply.error) + "/" + std::to_string(c.reply.bytes.size()));
            // The second reply set below is eight bytes long, so each width can be read from its
            // front: 0 for a flag or ChunkSize, 9 for Length. A kept length of 65536 that was
            // wrongly fetched again would thus turn into 9.
            const uint64_t object = objects.Add(kind);
            // The answer, then a good one: what fails is asked for again, what succeeds never.
            objects.Reply(object, c.fact.field,
                          {c.reply, Tagged('I', ByteBuilder().Raw({0, 0, 0, 0, 0, 0, 0, 9}))});
            Disposed<JZemloLob> lob = Make<JZemloLob>(kind, object);
            const size_t before = Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size();
            int64_t read = 77;
            ASSERT_EQ(c.fact.read(lob.get(), &read), c.result);
            const std::vector<RecordedCommand> asked =
                Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
            ASSERT_EQ(asked.size(), before + 1);
            ByteReader in(asked.back().data);
            EXPECT_EQ(in.ObjectID(), object);
            EXPECT_EQ(in.I32(), 1);
            EXPECT_EQ(in.FieldID(), PseudoObjects::FieldID(kind, c.fact.field));
            EXPECT_TRUE(in.AtEnd());
            if (c.result == JResult::SUCCESS) {
                EXPECT_EQ(read, c.value);
                EXPECT_EQ(c.fact.read(lob.get(), &read), JResult::SUCCESS);
                EXPECT_EQ(read, c.value);
                // For a flag that was read as 0 the second reply would give 0 as well, so it is
                // this count that shows the kept answer was used.
                EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), before + 1);
            } else {
                // The caller's variable is left alone.
                EXPECT_EQ(read, c.fact.untouched);
                EXPECT_EQ(c.fact.read(lob.get(), &read), JResult::SUCCESS);
                EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), before + 2);
            }
        }
    }
}

TEST_F(ZemloLob, FactsAKindDoesNotCarryAreRefusedWithoutSending) {
    struct Case {
        uint8_t kind;
        std::vector<const FactCase*> refused;
    };
    const Case cases[] = {
        {JTypeEnum::BFILE, {&kIsTemp, &kChunkSize}},
        {JTypeEnum::BLOB, {&kExists}},
        {JTypeEnum::CLOB, {&kExists}},
        {JTypeEnum::NCLOB, {&kExists}},
    };
    for (const Case& c : cases) {
        for (const FactCase* fact : c.refused) {
            SCOPED_TRACE(std::string(fact->name) + " of kind " + std::to_string(c.kind));
            Disposed<JZemloLob> lob = Make<JZemloLob>(c.kind, objects.Add(c.kind));
            // SentCount, unlike Sent, is not limited to one command, so even a lookup of the
            // object's class would be noticed. The kind given to Make is all that the refusal
            // needs.
            const size_t before = SentCount();
            int64_t read = 77;
            EXPECT_EQ(fact->read(lob.get(), &read), JDWPError::INVALID_FIELDID);
            // The second call must be refused as well: the first may not leave anything behind
            // that would pass for an answer.
            EXPECT_EQ(fact->read(lob.get(), &read), JDWPError::INVALID_FIELDID);
            EXPECT_EQ(read, fact->untouched);
            EXPECT_EQ(SentCount(), before);
        }
    }
}

TEST_F(ZemloLob, ALengthNotYetReadStaysUnknown) {
    const uint64_t object = objects.Add(JTypeEnum::CLOB);
    // Two different failures in a row, an error and then a short reply. Neither may be stored as a
    // length, so the second call still asks.
    objects.Reply(object, "_length",
                  {FailedReply(JDWPError::INVALID_OBJECT), Tagged('I', ByteBuilder().I32(1))});
    Disposed<JZemloClob> lob = Make<JZemloClob>(JTypeEnum::CLOB, object);
    int64_t length = 5;
    EXPECT_EQ(lob->Length(&length), JDWPError::INVALID_OBJECT);
    EXPECT_EQ(lob->Length(&length), JDWPError::INTERNAL);  // four bytes where eight belong
    EXPECT_EQ(length, 5);
}

TEST_F(ZemloLob, AValueWhoseObjectIsOfAnotherKindFindsNoSuchField) {
    // The registry's mirror of the object's class decides which fields there are: a BLOB value whose object
    // is a BFILE has no "_isTemp" to read.
    const uint64_t object = objects.Add(JTypeEnum::BFILE);
    Disposed<JZemloLob> file = Make<JZemloLob>(JTypeEnum::BFILE, object);
    wchar_t* name = nullptr;
    ASSERT_EQ(file->ValueTypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(Take(name), L"BFILE");
    // The value is made as a BLOB, so the check by kind lets IsTemp through, and the search among
    // the BFILE class's fields is what fails. In the test of refused facts the kind itself is
    // enough.
    Disposed<JZemloLob> blob = Make<JZemloLob>(JTypeEnum::BLOB, object);
    bool temp = true;
    EXPECT_EQ(blob->IsTemp(&temp), JDWPError::INVALID_FIELDID);
    EXPECT_TRUE(temp);
    EXPECT_EQ(Sent(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues).size(), 0u);
}

}  // namespace
}  // namespace zjdwp::test
