// A readable trace of the connections, and the description of single packets that it is written with.
//
// A trace has one line per packet, both ways, in the order the library sent and received them:
//
//   0.000412 #1 -> command id=3 VirtualMachine.IDSizes (1.7) length=11
//   0.000530 #1 <- reply id=3 VirtualMachine.IDSizes (1.7) error=NONE length=31: fieldIDSize=8 ...
//
// the seconds since the trace began, the connection's number in the trace, the direction (-> to the
// debuggee, <- from it), then what JPacketDescriber::Describe says of the packet. Each connection begins with
// a line of its own that says when it was made, in UTC, and the file is written line by line as packets
// cross, so a trace stays whole up to its last packet when the host ends abruptly.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

namespace zjdwp {
class PacketDescriber;
}  // namespace zjdwp

// Where the trace goes. A process that never calls Start is traced into the file that the environment
// variable ZJDWP_TRACE names, if it names one (a file that cannot be written then means no trace: the
// library reports to nobody).
class ZJDWP_API JPacketTrace {
  public:
    JPacketTrace() = delete;

    // Every connection that Accept or Attach makes from now on writes its trace to the file, which is made
    // anew (emptied when it exists). Connections made before keep the trace they had. SUCCESS, or
    // ILLEGAL_ARGUMENT when the path is null or empty or the file cannot be written (tracing then stays as
    // it was). The path is in wide text, as every text of the interface.
    static int32_t Start(const wchar_t* path);
    // Connections made from now on are not traced, whatever the environment says.
    static int32_t Stop();
};

// Describes packets one at a time as the trace does, for tools that see a connection's bytes themselves (a
// relay, a replayer). It follows one connection: a reply is described by the command it answers, so give it
// the packets of both directions in the order they crossed. IDs are read with the widths given to
// SetIdSizes, or else with those of the connection's IDSizes reply once it has passed; before that a body
// holding IDs is shown in hexadecimal. One thread at a time.
class ZJDWP_API JPacketDescriber {
  public:
    // The direction a packet went.
    ZJDWP_CONSTANT uint8_t TO_DEBUGGEE = 0;
    ZJDWP_CONSTANT uint8_t FROM_DEBUGGEE = 1;

    JPacketDescriber();
    ~JPacketDescriber();
    JPacketDescriber(const JPacketDescriber&) = delete;
    JPacketDescriber& operator=(const JPacketDescriber&) = delete;

    // The widths of field, method, object, reference type and frame IDs, each from 1 to 8, else
    // ILLEGAL_ARGUMENT and nothing changes.
    int32_t SetIdSizes(int32_t field, int32_t method, int32_t object, int32_t referenceType, int32_t frame);
    bool IdSizesKnown() const;

    // One whole packet as it crossed, header included: `length` bytes from `packet`. *text is a new line
    // without a line end, "-> command id=3 VirtualMachine.IDSizes (1.7) length=11", which the caller frees;
    // null on failure. ILLEGAL_ARGUMENT for bytes that are not one packet (fewer than 11, or a length field
    // that says otherwise) or a direction that is neither; OUT_OF_MEMORY.
    int32_t Describe(uint8_t direction, const uint8_t* packet, int32_t length, wchar_t** text);

  private:
    zjdwp::PacketDescriber* m_describer;
};
