// zdb's command words: each line of the input as a person types it at the prompt, run by zdb with no
// debuggee. Every line is answered (run, or refused with a sentence), never a crash; attach and listen only
// have their place read, as they would reach out for a debuggee, and source runs no file of the machine's.
// The line is also read as zdb's own command line, and up to its last word as Tab completes it; text that is
// UTF-8 comes back unchanged from the library's wide form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/options.h"
#include "tools/zdb/text.h"

namespace {

// zdb prints what every command says: here, nowhere.
zdb::Debugger& Quiet() {
    static const bool silenced = [] {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)silenced;
    static zdb::Debugger debugger(zdb::Options{}, std::make_unique<std::istringstream>(""));
    return debugger;
}

void ReadPlace(const std::vector<std::string>& words) {
    for (const bool portOnly : {false, true}) {
        zdb::Endpoint endpoint;
        std::string problem;
        const bool read = zdb::ReadEndpoint(words.size() > 1 ? words[1] : "", portOnly, &endpoint, &problem);
        if (read && !problem.empty()) std::abort();
        if (read && !portOnly && endpoint.port == 0) std::abort();
    }
}

void RunLine(zdb::Debugger& debugger, const std::string& line) {
    const std::vector<std::string> words = zdb::Words(line);
    const zdb::Command* command = words.empty() ? nullptr : zdb::FindCommand(words[0]);
    // A file that source would run is the machine's, not the input's: only a unit's text is asked for.
    std::error_code ignored;
    const bool runsFile = command == zdb::FindCommand("source") && words.size() == 2 &&
                          std::filesystem::exists(words[1], ignored);
    if (command && (command == zdb::FindCommand("attach") || command == zdb::FindCommand("listen")))
        ReadPlace(words);
    else if (!runsFile)
        debugger.Execute(line);

    // A command line zdb takes names a debuggee it can reach.
    const zdb::CommandLine read = zdb::ReadCommandLine(words);
    if (read.error.empty() && read.options.mode == zdb::Options::Mode::Attach &&
        read.options.endpoint.port == 0)
        std::abort();

    const size_t blank = line.find_last_of(" \t");
    const std::string before = blank == std::string::npos ? "" : line.substr(0, blank + 1);
    const std::string word = blank == std::string::npos ? line : line.substr(blank + 1);
    for (const std::string& candidate : debugger.Complete(before, word))
        if (!zdb::StartsWith(zdb::Lower(candidate), zdb::Lower(word))) std::abort();

    // units' patterns: any text matches itself and '*'; the line's first word as a pattern over the rest.
    const size_t space = line.find(' ');
    if (!zdb::GlobMatches(line, line) || !zdb::GlobMatches("*", line)) std::abort();
    if (space != std::string::npos) zdb::GlobMatches(line.substr(0, space), line.substr(space + 1));

    if (zdb::NotUtf8At(line) == std::string::npos && line.find('\0') == std::string::npos &&
        zdb::Utf8(zdb::Wide(line).c_str()) != line)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    zdb::Debugger& debugger = Quiet();
    const std::string text(reinterpret_cast<const char*>(input), size);
    for (const std::string& line : zdb::Split(text, '\n')) RunLine(debugger, line);
    return 0;
}
