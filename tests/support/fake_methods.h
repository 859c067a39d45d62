// The methods a fake debuggee knows: it answers ReferenceType.Methods and, by method ID, Method.LineTable and
// Method.VariableTable.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

struct FakeMethod {
    uint64_t id;
    std::string name;
    std::string signature = "()V";
    int32_t modifiers = 1;
};

inline ByteBuilder MethodsReply(const std::vector<FakeMethod>& methods) {
    ByteBuilder body;
    body.I32(static_cast<int32_t>(methods.size()));
    for (const FakeMethod& method : methods)
        body.MethodID(method.id).String(method.name).String(method.signature).I32(method.modifiers);
    return body;
}

struct LineEntry {
    int64_t codeIndex;
    int32_t line;
};

inline ByteBuilder LineTableReply(int64_t start, int64_t end, const std::vector<LineEntry>& entries) {
    ByteBuilder body;
    body.I64(start).I64(end).I32(static_cast<int32_t>(entries.size()));
    for (const LineEntry& entry : entries) body.I64(entry.codeIndex).I32(entry.line);
    return body;
}

struct VariableEntry {
    int64_t codeIndex;
    std::string name;
    int32_t length;
    int32_t slot;
    std::string signature = "L$Ruvano/Builtin/NUMBER;";
};

inline ByteBuilder VariableTableReply(int32_t argumentCount, const std::vector<VariableEntry>& entries) {
    ByteBuilder body;
    body.I32(argumentCount).I32(static_cast<int32_t>(entries.size()));
    for (const VariableEntry& entry : entries)
        body.I64(entry.codeIndex)
            .String(entry.name)
            .String(entry.signature)
            .I32(entry.length)
            .I32(entry.slot);
    return body;
}

// Answers a Method command through the handler of the method ID it names (after the type ID); an ID without
// one gets INVALID_METHODID.
inline void AnswerByMethod(FakeDebuggee& fake, uint8_t command,
                           std::map<uint64_t, FakeDebuggee::Handler> handlers) {
    fake.On(JMethod::CmdSet, command, [handlers](const RecordedCommand& recorded) {
        ByteReader in(recorded.data);
        in.RefTypeID();
        const auto id = in.MethodID();
        const auto found = id ? handlers.find(*id) : handlers.end();
        return found == handlers.end() ? Answer::Error(JDWPError::INVALID_METHODID) : found->second(recorded);
    });
}

inline FakeDebuggee::Handler Always(const ByteBuilder& body) {
    return [bytes = body.Bytes()](const RecordedCommand&) { return Answer::Ok(bytes); };
}

inline FakeDebuggee::Handler AlwaysError(int16_t error) {
    return [error](const RecordedCommand&) { return Answer::Error(error); };
}

// Answers every prefix of the body in turn, shortest first, and then the whole body.
inline FakeDebuggee::Handler EveryPrefixThenWhole(const ByteBuilder& body) {
    auto next = std::make_shared<std::atomic<size_t>>(0);
    return [next, bytes = body.Bytes()](const RecordedCommand&) {
        const size_t length = std::min(next->fetch_add(1), bytes.size());
        return Answer::Ok(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
    };
}

// The command data of every Method command of that kind, in order, as (type ID, method ID).
inline std::vector<std::pair<uint64_t, uint64_t>> MethodCommands(const FakeDebuggee& fake, uint8_t command) {
    std::vector<std::pair<uint64_t, uint64_t>> sent;
    for (const RecordedCommand& recorded : fake.CommandsOf(JMethod::CmdSet, command)) {
        ByteReader in(recorded.data);
        const auto type = in.RefTypeID();
        const auto method = in.MethodID();
        sent.emplace_back(type.value_or(~0ull), in.AtEnd() ? method.value_or(~0ull) : ~0ull);
    }
    return sent;
}

}  // namespace zjdwp::test
