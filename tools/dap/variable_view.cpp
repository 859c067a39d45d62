/*
 * Builds the editor's variable from a value the host layer has already read, so failures arrive as
 * a kind of value, not as a result code to check here. A value with children is shared with a
 * container in the store, whose reference the variable carries.
 */
#include "tools/dap/variable_view.h"

#include <zjdwp/host/result_text.h>
#include <zjdwp/host/signatures.h>

namespace zdap {

using zjdwp::host::Value;

// The value's own signature goes before the declared one, so a string in an Object field shows
// String.
std::string VariableView::TypeOf(const Value& value) {
    if (!value.ZemloType().empty()) return value.ZemloType();
    if (value.GetKind() == Value::Kind::Primitive)
        if (const char* primitive = zjdwp::host::PrimitiveName(value.PrimitiveLetter())) return primitive;
    if (!value.OwnSignature().empty()) return zjdwp::host::ShortTypeName(value.OwnSignature().c_str());
    return zjdwp::host::ShortTypeName(value.DeclaredSignature().c_str());
}

// The value is dereferenced at once and must not be null.
Variable VariableView::Show(const std::string& name, const std::shared_ptr<Value>& value, int64_t threadId,
                            const std::string& evaluateName) {
    Variable variable;
    variable.name = name;
    if (!evaluateName.empty()) variable.evaluateName = evaluateName;
    const std::string type = TypeOf(*value);
    if (!type.empty()) variable.type = type;
    switch (value->GetKind()) {
        case Value::Kind::Unreadable:
            variable.value = "<unreadable: " + zjdwp::host::ResultText(value->Result()) + ">";
            return variable;
        case Value::Kind::Array: {
            // The length fills the outermost brackets: long[][] with 3 elements shows long[3][].
            const size_t brackets = type.find("[]");
            const std::string length = "[" + std::to_string(value->Length()) + "]";
            variable.value = brackets == std::string::npos
                                 ? type + length
                                 : type.substr(0, brackets) + length + type.substr(brackets + 2);
            if (value->Length() > 0) variable.indexedVariables = value->Length();
            break;
        }
        case Value::Kind::Object:
            variable.value = type.empty() ? "object" : type;
            break;
        default:
            variable.value = value->Text();
            break;
    }
    // Returning here leaves the variable without a reference, so the editor cannot open it.
    if (!value->HasChildren()) return variable;
    Container container;
    container.kind = Container::Kind::Value;
    container.threadId = threadId;
    container.value = value;
    container.evaluateName = evaluateName;
    variable.variablesReference = m_store.Add(std::move(container));
    return variable;
}

}  // namespace zdap
