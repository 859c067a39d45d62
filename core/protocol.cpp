// The names of the protocol table's rows.
#include "zjdwp/protocol.h"

#include "zjdwp/constants.h"

// Each lookup expands a table macro into the cases of a switch, so a row's name and number cannot
// drift apart. The answers are string literals that the caller must not free, and a number without
// a row gives null.
#define ZJDWP_NAME_CASE(name, number) \
    case number:                      \
        return L## #name;

const wchar_t* JProtocol::ResultName(int32_t code) {
    // JDWP calls 40 DUPLICATE; the interface spells it JDUPLICATE.
    if (code == JDWPError::JDUPLICATE) return L"DUPLICATE";
    // Two switches, because a number present in both tables would be a duplicate case label in
    // one. The first switch wins: 0 answers SUCCESS and never reaches the errors.
    switch (code) {
        ZJDWP_RESULTS(ZJDWP_NAME_CASE)  // SUCCESS names the 0 that JDWP calls NONE
        default:
            break;
    }
    switch (code) {
        ZJDWP_ERRORS(ZJDWP_NAME_CASE)
        default:
            return nullptr;
    }
}

const wchar_t* JProtocol::EventKindName(uint8_t kind) {
    switch (kind) {
        ZJDWP_EVENT_KINDS(ZJDWP_NAME_CASE)
        default:
            return nullptr;
    }
}

const wchar_t* JProtocol::CommandSetName(uint8_t commandSet) {
// Drops the row's third argument, the set's command list, which has no part in the set's name.
#define ZJDWP_SET_NAME_CASE(set, number, commands) ZJDWP_NAME_CASE(set, number)
    switch (commandSet) {
        ZJDWP_COMMAND_SETS(ZJDWP_SET_NAME_CASE)
        default:
            return nullptr;
    }
#undef ZJDWP_SET_NAME_CASE
}

const wchar_t* JProtocol::CommandName(uint8_t commandSet, uint8_t command) {
// Here the third argument is itself a macro, applied to build an inner switch. Its default
// returns, so an unknown command cannot fall through into the next set's case.
#define ZJDWP_SET_CASE(set, number, commands) \
    case number:                              \
        switch (command) { commands(ZJDWP_NAME_CASE) default : return nullptr; }
    switch (commandSet) {
        ZJDWP_COMMAND_SETS(ZJDWP_SET_CASE)
        default:
            return nullptr;
    }
#undef ZJDWP_SET_CASE
}

const wchar_t* JProtocol::TagName(uint8_t tag) {
    switch (tag) {
        ZJDWP_TAGS(ZJDWP_NAME_CASE)
        default:
            return nullptr;
    }
}
