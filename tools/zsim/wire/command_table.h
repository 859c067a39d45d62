// zsim's command handlers: one table from (command set, command) to one short function each, in files by
// command set (commands_*.cpp). A command that is not in the table is answered NOT_IMPLEMENTED.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zsim/wire/packet_io.h"
#include "zjdwp/protocol.h"

namespace zsim {

class Debuggee;

// Reads the command's data, does its work and writes the reply's data; answers SUCCESS or the JDWP error
// the reply carries. A read past the packet breaks the connection, whatever it answers.
using CommandHandler = int32_t (*)(Debuggee& debuggee, In& in, Out& out);

struct CommandRow {
    uint8_t set;
    uint8_t command;
    CommandHandler handler;
};

// Every row, by set and command.
const std::vector<CommandRow>& CommandRows();
// Null for a command zsim does not serve.
CommandHandler FindCommand(uint8_t set, uint8_t command);

// The command numbers of each set, from the protocol table.
namespace cmd {
#define ZSIM_SET(set, number, commands)  \
    struct set {                         \
        ZJDWP_COMMAND_SET(set, commands) \
    };
ZJDWP_COMMAND_SETS(ZSIM_SET)
#undef ZSIM_SET
}  // namespace cmd

}  // namespace zsim
