// The body layouts the library knows, by command set and command, for describing packets to a person: what
// a command carries and what its reply carries, in a small notation that one reader walks.
//
// A layout is a list of fields separated by spaces, each NAME:TYPE. TYPE is one of
//   byte bool int long string                the JDWP primitives
//   object type method field frame           IDs of the announced widths (type: a reference type)
//   tagged value location                    a tag and an object ID, a tag and its value, a code location
//   tag typeTag eventKind policy             a byte shown by its name
//   stepSize stepDepth                       an int shown by its name
//   bytes                                    an int count and as many bytes, shown in hexadecimal
//   region                                   an array region: a tag, a count and the values
//   modifiers events                         EventRequest.Set's modifiers, Event.Composite's events
//   untagged                                 the rest of the body: values whose tags the packet does not hold
//   [LAYOUT]                                 an int count, then as many entries of the inner layout
#pragma once

#include <cstdint>

namespace zjdwp {

struct PacketLayout {
    const char* command;  // the command's data
    const char* reply;    // its reply's data, when the reply says NONE
};

// Null for a command whose layout the library does not know.
const PacketLayout* FindPacketLayout(uint8_t commandSet, uint8_t command);
// What follows an event's kind byte in Event.Composite; null for a kind of no known layout.
const char* EventLayout(uint8_t eventKind);
// What follows a modifier's kind byte in EventRequest.Set; null for a kind of no known layout.
const char* ModifierLayout(uint8_t modifierKind);

}  // namespace zjdwp
