// What the floor client reads at a stop to show it as a front end does: the thread's frames, the top
// frame's visible variables and their values, and each Zemlo value as text with its type name: one
// ObjectReference.GetValues of the pseudo-object's "_value" and attributes, then the text of the string.
// What a connection needs once (variable tables, the pseudo-classes and their field IDs) is kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/macro/raw_client.h"
#include "bench/macro/zemlo_display.h"

namespace bench {

class FloorRefresh {
  public:
    // The display of the stop of `thread`, one line per visible variable; false on any failure.
    bool Show(RawClient& client, uint64_t thread, std::vector<std::string>* display);

  private:
    struct Variable {
        uint64_t codeIndex = 0;
        uint32_t length = 0;
        uint32_t slot = 0;
        std::string name;
        std::string signature;
    };
    struct Frame {
        uint64_t id = 0;
        uint64_t type = 0;
        uint64_t method = 0;
        uint64_t index = 0;
    };
    // A kind's pseudo-class: the field IDs of "_value" and then of the attributes its type name shows.
    struct PseudoClass {
        const ZemloKind* kind = nullptr;
        std::vector<uint64_t> fields;
    };

    bool TopFrame(RawClient& client, uint64_t thread, Frame* top);
    // Method.VariableTable, asked once per method.
    const std::vector<Variable>* VariablesOf(RawClient& client, const Frame& frame);
    // ClassesBySignature and ReferenceType.Fields, asked once per kind.
    const PseudoClass* PseudoClassOf(RawClient& client, const std::string& signature);
    bool ShowValue(RawClient& client, const Variable& variable, uint64_t object, std::string* line);

    std::map<uint64_t, std::vector<Variable>> m_tables;
    std::map<std::string, PseudoClass> m_classes;
};

}  // namespace bench
