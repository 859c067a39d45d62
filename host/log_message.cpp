/*
 * Parses a message with expressions in braces and fills it with their values. Parse cuts the text
 * into pieces, each a literal followed by an expression, with a last piece that has only a
 * literal. Parts and Fill walk these pieces in the same order, which is how each value finds its
 * place.
 */
#include <zjdwp/host/log_message.h>

#include <zjdwp/host/text.h>

namespace zjdwp::host {
namespace {

// The column, in characters, of the byte at `at`.
int ColumnAt(const std::string& text, size_t at) {
    return static_cast<int>(CharacterCount(text.substr(0, at))) + 1;
}

std::unique_ptr<LogMessage> Fail(Evaluation* fault, int column, const std::string& sentence) {
    *fault = Evaluation();
    fault->column = column;
    fault->error = "column " + std::to_string(column) + ": " + sentence;
    return nullptr;
}

// Where the part that opens before `from` closes: the first '}' outside a text literal; npos for none.
size_t ClosingBrace(const std::string& text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A backslash skips the next character, so an escaped quote does not end the literal.
            // In {"}"} the first closing brace is inside quotes and the second one closes the
            // part.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '}') {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

std::unique_ptr<LogMessage> LogMessage::Parse(const std::string& text, Evaluation* fault) {
    std::unique_ptr<LogMessage> message(new LogMessage());
    message->m_text = text;
    std::string literal;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubled braces are handled before single ones, so {{a}} becomes the literal {a} and
        // opens no part.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal.push_back(c);
            ++i;
            continue;
        }
        if (c == '}') return Fail(fault, ColumnAt(text, i), "a closing brace stands alone (}} writes one)");
        if (c != '{') {
            literal.push_back(c);
            continue;
        }
        const size_t end = ClosingBrace(text, i + 1);
        if (end == std::string::npos)
            return Fail(fault, ColumnAt(text, i),
                        "the part that opens here has no closing brace ({{ writes one)");
        const std::string inside = text.substr(i + 1, end - i - 1);
        if (Trim(inside).empty()) return Fail(fault, ColumnAt(text, i), "the part {} holds no expression");
        Evaluation partFault;
        std::unique_ptr<ParsedExpression> expression = ParsedExpression::Parse(inside, &partFault);
        if (!expression) {
            // A column of 0 means the fault has no place of its own, so it is reported at the
            // first character after the brace.
            if (partFault.column == 0) return Fail(fault, ColumnAt(text, i + 1), partFault.error);
            // The part's error starts with its own column, which is cut off because Fail writes
            // one for the whole message. In "ab {x+}" the expression starts at column 5, so a
            // fault at its column 3 is reported at 5 + 3 - 1 = 7.
            const std::string sentence = partFault.error.substr(partFault.error.find(": ") + 2);
            return Fail(fault, ColumnAt(text, i + 1) + partFault.column - 1, sentence);
        }
        message->m_pieces.push_back(Piece{std::move(literal), std::move(expression)});
        // A moved-from string has unspecified content, so it is cleared before it collects the
        // next literal.
        literal.clear();
        i = end;
    }
    // Added even when the literal is empty, so the text after the last part is kept and a message
    // without parts still has a piece.
    message->m_pieces.push_back(Piece{std::move(literal), nullptr});
    return message;
}

std::vector<const ParsedExpression*> LogMessage::Parts() const {
    std::vector<const ParsedExpression*> parts;
    for (const Piece& piece : m_pieces)
        if (piece.expression) parts.push_back(piece.expression.get());
    return parts;
}

// Takes one evaluation for each entry of Parts, in that order. A failed or missing one is written
// in place as the expression with its error in angle brackets, so the rest of the message still
// appears.
std::string LogMessage::Fill(const std::vector<Evaluation>& values) const {
    std::string text;
    size_t next = 0;
    for (const Piece& piece : m_pieces) {
        text += piece.literal;
        if (!piece.expression) continue;
        const Evaluation* value = next < values.size() ? &values[next] : nullptr;
        // Advances only for pieces with an expression, which keeps next in step with Parts.
        ++next;
        if (value && value->ok)
            text += value->bare;
        else
            text += "<" + piece.expression->Text() + ": " +
                    (value ? value->error : std::string("not evaluated")) + ">";
    }
    return text;
}

std::string LogMessage::Fill(UnitCatalog& units, const NameLookup& lookup) const {
    const std::vector<const ParsedExpression*> parts = Parts();
    // A message without expressions needs no values, so the units and the frame are not consulted.
    if (parts.empty()) return Fill({});
    return Fill(ParsedExpression::EvaluateAll(parts, units, lookup));
}

}  // namespace zjdwp::host
