/*
 * Builds an outline of a source text from its braces alone: Parse goes through the lines once,
 * keeps a stack of open blocks, and records an entry for a header that names a unit or routine.
 * Read loads a file and hands its text to Parse. UnitAt, FindUnit and Inside then search the
 * entries from front to back and return pointers into the outline, which must therefore outlive
 * them. Line numbers count from 1, and an entry's range includes both its header line and its
 * closing line.
 */
#include <zjdwp/host/model_outline.h>

#include <zjdwp/host/text.h>

#include <fstream>
#include <sstream>

namespace zjdwp::host {
namespace {

// The line without its comment and its blanks at either end; strings keep their `#`.
std::string CodeOf(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            return Trim(line.substr(0, i));
        }
    }
    return Trim(line);
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The name that begins the text, and what follows it.
std::string NameAt(const std::string& text) {
    size_t end = 0;
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    return Upper(text.substr(0, end));
}

// The kind and name of a header line (code ending with `{`); nothing for any other block.
bool ReadHeader(const std::string& code, std::string* kind, std::string* name) {
    // "package body" must come before "package": otherwise `package body pay {` would match the
    // shorter word and be read as a package named BODY.
    static const char* const kKinds[] = {"package body", "package", "procedure", "function",
                                         "trigger",      "block",   "type"};
    for (const char* candidate : kKinds) {
        const std::string word = candidate;
        if (code.size() <= word.size() || !EqualsFolded(code.substr(0, word.size()), word)) continue;
        const char next = code[word.size()];
        // A blank must follow the word, so `packages {` is no header; `block{` may do without one
        // because a block needs no name.
        if (next != ' ' && next != '\t' && !(word == "block" && next == '{')) continue;
        *kind = word;
        *name = NameAt(Trim(code.substr(word.size())));
        return true;
    }
    return false;
}

}  // namespace

ModelOutline ModelOutline::Parse(const std::string& text) {
    ModelOutline outline;
    // The blocks open at each line: an entry's index, or -1 for a block that is no header.
    std::vector<int> open;
    int anonymous = 0;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t number = static_cast<int64_t>(i) + 1;
        const std::string code = CodeOf(lines[i]);
        if (code.empty()) continue;
        // Closing comes before opening, so `} else {` pops one block and pushes another, and the
        // depth stays the same.
        if (code.front() == '}' && !open.empty()) {
            if (open.back() >= 0) outline.m_entries[static_cast<size_t>(open.back())].end = number;
            open.pop_back();
        }
        if (code.back() != '{') continue;
        std::string kind, name;
        // The innermost open block that is an entry; the -1 blocks between are passed over.
        int owner = -1;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (*it >= 0) {
                owner = *it;
                break;
            }
        // Units stand at the top; a unit's own units and a package body's routines at the top of its body.
        const bool atTop = open.empty();
        const bool inBody = open.size() == 1 && owner >= 0;
        if (code.front() != '}' && (atTop || inBody) && ReadHeader(code, &kind, &name)) {
            Entry entry;
            entry.kind = kind;
            entry.header = number;
            // Holds until the closing brace is met, so a unit that is never closed reaches to the
            // last line.
            entry.end = static_cast<int64_t>(lines.size());
            entry.owner = inBody ? owner : -1;
            if (inBody) {
                const Entry& outer = outline.m_entries[static_cast<size_t>(owner)];
                // A routine in a package body keeps its bare name and is no unit. Elsewhere the
                // names are joined: procedure STEP inside block MAIN becomes the unit MAIN.STEP.
                entry.unit = outer.kind != "package body";
                entry.name = entry.unit ? outer.name + "." + name : name;
            } else {
                // The counter moves only for unnamed blocks at the top, so the first is
                // ANONYMOUS.BLOCK_1.
                entry.name =
                    name.empty() && kind == "block" ? "ANONYMOUS.BLOCK_" + std::to_string(++anonymous) : name;
            }
            if (!entry.name.empty() && (entry.kind == "procedure" || entry.kind == "function" || atTop)) {
                outline.m_entries.push_back(entry);
                // An index, not a pointer, because the vector may move its entries as it grows.
                open.push_back(static_cast<int>(outline.m_entries.size()) - 1);
                continue;
            }
        }
        // Blocks without an entry are pushed too; otherwise their closing brace would end the
        // enclosing entry too early.
        open.push_back(-1);
    }
    return outline;
}

std::optional<ModelOutline> ModelOutline::Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

const ModelOutline::Entry* ModelOutline::UnitAt(int64_t line) const {
    const Entry* found = nullptr;
    for (const Entry& entry : m_entries)
        if (entry.unit && entry.header <= line && line <= entry.end &&
            (!found || entry.header > found->header))
            found = &entry;
    return found;
}

// The kind must be spelled in lower case as ReadHeader stores it; it tells a package from the body
// of the same name.
const ModelOutline::Entry* ModelOutline::FindUnit(const std::string& displayName,
                                                  const std::string& kind) const {
    for (const Entry& entry : m_entries)
        if (entry.unit && entry.kind == kind && EqualsFolded(entry.name, displayName)) return &entry;
    return nullptr;
}

// Owners are compared by address, so the argument must be an entry of this outline, not a copy.
std::vector<const ModelOutline::Entry*> ModelOutline::Inside(const Entry& owner) const {
    std::vector<const Entry*> inside;
    for (const Entry& entry : m_entries)
        if (entry.owner >= 0 && &m_entries[static_cast<size_t>(entry.owner)] == &owner)
            inside.push_back(&entry);
    return inside;
}

}  // namespace zjdwp::host
