#include "language/expression.h"

#include <algorithm>
#include <utility>

namespace zemlo {

std::string Joined(const Name& name) {
    std::string out;
    for (const std::string& part : name) {
        if (!out.empty()) out += '.';
        out += part;
    }
    return out;
}

std::vector<Name> Expression::NamesRead() const {
    std::vector<Name> names;
    for (const Node& node : m_nodes) {
        if (node.form != NodeForm::Name) continue;
        const Name& name = m_names[node.data];
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

uint32_t Expression::AddNode(const Node& node) {
    m_nodes.push_back(node);
    return static_cast<uint32_t>(m_nodes.size() - 1);
}

uint32_t Expression::AddLiteral(LiteralForm form, std::string text, Kind typedKind, Position position) {
    Node node;
    node.form = NodeForm::Literal;
    node.literal = form;
    node.typedKind = typedKind;
    node.position = position;
    node.data = static_cast<uint32_t>(m_texts.size());
    m_texts.push_back(std::move(text));
    m_values.emplace_back();
    return AddNode(node);
}

uint32_t Expression::AddNull(Position position) {
    const uint32_t index = AddLiteral(LiteralForm::Text, std::string(), Kind::VarChar2, position);
    m_nodes[index].form = NodeForm::Null;
    return index;
}

uint32_t Expression::AddName(Name name, Position position) {
    Node node;
    node.form = NodeForm::Name;
    node.position = position;
    node.data = static_cast<uint32_t>(m_names.size());
    m_names.push_back(std::move(name));
    return AddNode(node);
}

uint32_t Expression::AddCall(Name name, Position position, const std::vector<uint32_t>& argumentRoots) {
    Node node;
    node.form = NodeForm::Call;
    node.position = position;
    node.count = static_cast<uint32_t>(argumentRoots.size());
    node.data = static_cast<uint32_t>(m_names.size());
    node.firstArgument = static_cast<uint32_t>(m_arguments.size());
    m_names.push_back(std::move(name));
    m_arguments.insert(m_arguments.end(), argumentRoots.begin(), argumentRoots.end());
    return AddNode(node);
}

}  // namespace zemlo
