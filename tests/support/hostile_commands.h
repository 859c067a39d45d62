// Commands a hostile or careless debugger sends, each with the error a JVM's agent answers: negative counts,
// requests that name what the debuggee does not have, steps of no known size, the stack of a thread that
// runs. One table, run against zsim and against a JVM: a debuggee refuses each row and goes on serving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// What the rows name of the debuggee: things it has, in the state a row needs, and an ID of nothing.
struct HostileTarget {
    IdSizes sizes;
    uint64_t unit = 0;           // a loaded class with a static field
    uint64_t method = 0;         // a method of the unit with a line table
    uint64_t field = 0;          // a static field of the unit
    uint64_t otherField = 0;     // a field of another class
    uint64_t stoppedThread = 0;  // a thread suspended at a breakpoint
    uint64_t frame = 0;          // the stopped thread's top frame
    uint64_t runningThread = 0;  // a live thread that is not suspended
    uint64_t notAThread = 0;     // an object that is no thread (a string)
    uint64_t missing = 0;        // an ID that names no class, method, field or object
};

// What a JVM's agent (JDK 17) answers a row: zsim's error, or another given in the row. A row its agent dies
// of, or whose bytes it reads otherwise (a value as wide as the field's type), is not sent to a JVM.
constexpr int32_t kSameOnAJvm = -1;
constexpr int32_t kNotForAJvm = -2;

struct HostileCommand {
    const char* what;
    uint8_t commandSet;
    uint8_t command;
    std::vector<uint8_t> (*body)(const HostileTarget& target);
    int32_t error;
    int32_t jvm = kSameOnAJvm;
};

const std::vector<HostileCommand>& HostileCommands();

// Fills in all but the running thread from a debuggee stopped at a breakpoint: the stopped thread and its top
// frame, the frame's unit and method, the unit's field of that name, a field of another class, a string kept
// from collection, and an ID of nothing. target->sizes must be the debuggee's.
void DescribeStop(JVirtualMachine* vm, JThreadReference& stopped, const wchar_t* field,
                  const wchar_t* otherClass, const wchar_t* otherField, HostileTarget* target);

// The reply's error code of the command sent with these bytes (0 for SUCCESS), or the library's failure.
int32_t SendRaw(JVirtualMachine* vm, uint8_t commandSet, uint8_t command, const std::vector<uint8_t>& body);

// Sends every row meant for the debuggee, expecting its error (`jvm`: the JVM's where it differs), and after
// each that VirtualMachine.Version is still answered.
void ExpectEveryRowRefused(JVirtualMachine* vm, const HostileTarget& target, bool jvm);

}  // namespace zjdwp::test
