/*
 * Runs the command from arguments to exit code: it reads the options, gets the model's bytes from
 * a file or the built-in demo, and loads them. The loaded program then goes either to the debugger
 * side or to an interpreter with a plain observer. Each step that fails writes its sentence to the
 * error stream and ends the run with its code.
 */
#include "tools/zsim/cli.h"

#include <fstream>

#include "tools/zsim/command_line.h"
#include "tools/zsim/debugger_seam.h"
#include "tools/zsim/demo_program.h"
#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"
#include "tools/zsim/uncaught.h"

namespace zsim {
namespace {

constexpr int kCleanEnd = 0;
constexpr int kProgramFailed = 1;
constexpr int kUsage = 2;

// Reads at most one byte more than a model may have, so that a huge file is refused without reading it.
bool ReadModelFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char chunk[65536];
    bytes->clear();
    // A short last chunk puts the stream in its fail state but still has a count, so it is
    // appended; the next read counts 0 and ends the loop.
    while (bytes->size() <= kLargestModel && in.read(chunk, sizeof chunk).gcount() > 0) {
        bytes->append(chunk, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets the eof and fail bits but not the bad bit, so a normal end still
    // answers true.
    return !in.bad();
}

}  // namespace

int RunZsim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const CommandLine commandLine = ReadCommandLine(arguments);
    if (!commandLine.error.empty()) {
        err << "zsim: " << commandLine.error << "\n";
        return kUsage;
    }
    const Options& options = commandLine.options;
    if (options.mode == Options::Mode::Help) {
        out << HelpText();
        return kCleanEnd;
    }

    std::string bytes;
    std::string fileName = kDemoFileName;
    if (options.model.empty()) {
        bytes = std::string(DemoProgram());
    } else {
        fileName = options.model;
        if (!ReadModelFile(options.model, &bytes)) {
            err << "zsim: cannot read the model file " << options.model << "\n";
            return kProgramFailed;
        }
    }
    const LoadResult loaded = LoadModel(bytes, fileName);
    if (!loaded.program) {
        err << "zsim: " << loaded.error.Text() << "\n";
        return kProgramFailed;
    }
    // Help has already returned, so what is left here is Connect or Listen.
    if (options.mode != Options::Mode::Run) return ServeDebugger(options, *loaded.program, out, err);

    Observer quiet;
    Interpreter interpreter(*loaded.program, quiet, [&out](const std::string& line) {
        out << line << "\n" << std::flush;
    });
    const RunReport report = interpreter.Run(options.sessions);
    for (const auto& session : report.failed)
        err << "zsim: " << UncaughtSentence(*loaded.program, *session) << "\n";
    return report.Clean() ? kCleanEnd : kProgramFailed;
}

}  // namespace zsim
