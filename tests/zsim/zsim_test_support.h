// Helpers of the zsim tests: models from source text, runs that collect what a program prints.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/zsim/interpreter.h"
#include "tools/zsim/observer.h"
#include "tools/zsim/program.h"

namespace zsim::test {

constexpr char kModelName[] = "model.zem";

// The model of a source; null, with a failure of the test, when it does not load.
inline std::unique_ptr<Program> Load(const std::string& source) {
    LoadResult loaded = LoadModel(source, kModelName);
    if (!loaded.program)
        ADD_FAILURE() << "the model does not load: " << loaded.error.Text() << "\n" << source;
    return std::move(loaded.program);
}

// The error of a source that must not load ("model.zem:2:5: ..."), empty when it loads.
inline std::string ErrorOf(const std::string& source) {
    const LoadResult loaded = LoadModel(source, kModelName);
    return loaded.program ? std::string() : loaded.error.Text();
}

// A model of one block that runs these lines.
inline std::string InBlock(const std::string& lines) {
    return "block APP.TEST {\n" + lines + "\n}\n";
}

struct Outcome {
    std::vector<std::string> printed;
    // "QUALIFIED.NAME: message" of the exception that ended the first session ended by one, else empty.
    std::string uncaught;
};

inline Outcome RunProgram(const Program& program, int sessions = 1, Observer* observer = nullptr) {
    Observer quiet;
    Outcome outcome;
    Interpreter interpreter(program, observer ? *observer : quiet,
                            [&outcome](const std::string& line) { outcome.printed.push_back(line); });
    const RunReport report = interpreter.Run(sessions);
    if (!report.Clean()) {
        const RaisedException& raised = *report.failed.front()->Uncaught();
        outcome.uncaught = raised.declaration->qualifiedName + ": " + raised.message;
    }
    return outcome;
}

inline Outcome RunSource(const std::string& source, int sessions = 1) {
    const auto program = Load(source);
    if (!program) return Outcome{{}, "(no model)"};
    return RunProgram(*program, sessions);
}

// The declared type of `written` as a declaration gives it ("NUMBER(5, 2)!").
inline DeclaredType Declared(const std::string& written) {
    const auto program = Load("procedure APP.P(x: " + written + ") {\n}\n" + InBlock(""));
    if (program) return program->Units().front()->MainMethod()->Variables().front().type;
    return DeclaredType();
}

}  // namespace zsim::test
