// A log point's message: text with {EXPRESSION} parts, each an expression of the language that a hit fills
// in with its value ("booked {quantity} for {customer}" becomes "booked 2 for Ada"); {{ and }} stand for a
// brace of their own. Parsed once when it is set; the names its parts read are read once at each hit.
#pragma once

#include <zjdwp/host/expression.h>

#include <memory>
#include <string>
#include <vector>

namespace zjdwp::host {

class LogMessage {
  public:
    // Null with the fault's sentence and column (in characters of the whole text) in *fault when a part is
    // no expression, is empty or has no closing brace, or a closing brace stands alone.
    static std::unique_ptr<LogMessage> Parse(const std::string& text, Evaluation* fault);

    const std::string& Text() const { return m_text; }
    // The expressions of its parts, in their order.
    std::vector<const ParsedExpression*> Parts() const;
    // The text with each part's value (of Parts(), in their order): a text kind's value without its quotes,
    // NULL as NULL, a part that cannot be evaluated as <EXPRESSION: why>.
    std::string Fill(const std::vector<Evaluation>& values) const;
    // Evaluates its parts where the lookup stands and fills them in.
    std::string Fill(UnitCatalog& units, const NameLookup& lookup) const;

  private:
    struct Piece {
        std::string literal;                           // before the part
        std::unique_ptr<ParsedExpression> expression;  // null for the text after the last part
    };
    std::string m_text;
    std::vector<Piece> m_pieces;
};

}  // namespace zjdwp::host
