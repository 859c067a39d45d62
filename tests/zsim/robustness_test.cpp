// The reader of model files against damaged input: whatever the bytes, a model or one diagnostic.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tools/zsim/demo_program.h"
#include "tools/zsim/program.h"

namespace zsim::test {
namespace {

// A diagnostic stands somewhere in the text: on one of its lines, or the file as a whole.
void ExpectAnswered(const std::string& bytes) {
    const LoadResult loaded = LoadModel(bytes, "damaged.zem");
    // Damage can leave a valid model, so a program counts as an answer and nothing more is asked
    // of it.
    if (loaded.program) return;
    EXPECT_FALSE(loaded.error.message.empty());
    // One more than the newlines, so an error at the very end of a text that closes with a newline
    // is still within bounds.
    const auto lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    EXPECT_GE(loaded.error.line, 0);
    EXPECT_LE(loaded.error.line, lines);
    EXPECT_EQ(loaded.error.line == 0, loaded.error.column == 0) << loaded.error.Text();
}

TEST(DamagedModels, EveryPrefixOfTheDemoIsAnswered) {
    const std::string demo(DemoProgram());
    // Runs from the empty text up to and including the whole demo, so cuts fall inside words,
    // strings and blocks alike.
    for (size_t length = 0; length <= demo.size(); ++length) ExpectAnswered(demo.substr(0, length));
}

TEST(DamagedModels, EveryByteOfTheDemoReplacedIsAnswered) {
    const std::string demo(DemoProgram());
    for (size_t at = 0; at < demo.size(); ++at) {
        // The bytes break different things: a quote opens or closes a string, a brace upsets the
        // nesting, a newline moves the line count, and \xc3 begins a two-byte UTF-8 character that
        // the next byte may not complete. The zero byte shows that the text isn't cut short there.
        for (const char replacement : {'\0', '{', '}', '"', '\n', '\xc3', '9', '('}) {
            // A fresh copy each time, so one byte is damaged at a time and the effects don't add
            // up.
            std::string damaged = demo;
            damaged[at] = replacement;
            ExpectAnswered(damaged);
        }
    }
}

TEST(DamagedModels, LinesOfTokensInAnyOrderAreAnswered) {
    const char* const kTokens[] = {"block",
                                   "APP.B",
                                   "{",
                                   "}",
                                   "\n",
                                   "var",
                                   "x",
                                   ":",
                                   "NUMBER(5, 2)",
                                   "=",
                                   "1",
                                   "print",
                                   "\"t\"",
                                   "if",
                                   "else",
                                   "while",
                                   "for",
                                   "in",
                                   "to",
                                   "try",
                                   "catch",
                                   "any",
                                   "raise",
                                   "return",
                                   "procedure",
                                   "function",
                                   "APP.F",
                                   "(",
                                   ")",
                                   "->",
                                   "package",
                                   "body",
                                   "trigger",
                                   "on",
                                   "+",
                                   "&",
                                   "==",
                                   "not",
                                   "and",
                                   "NULL",
                                   "DATE \"2024-01-01\"",
                                   ",",
                                   "out",
                                   "exception",
                                   "E",
                                   "file",
                                   "#"};
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failing model comes up again on the next run.
    std::mt19937 random(19);
    for (int model = 0; model < 3000; ++model) {
        std::string bytes;
        // Between 1 and 60 tokens.
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            bytes += kTokens[random() % std::size(kTokens)];
            // The space keeps neighbours apart: two "=" in a row stay two tokens and don't become
            // "==".
            bytes += ' ';
        }
        ExpectAnswered(bytes);
    }
}

TEST(DamagedModels, DeepNestingIsAnsweredNotFollowedToTheEnd) {
    // A reader that called itself for each bracket without a limit could run out of stack here.
    // The test passes on a model or a diagnostic; what matters is that the call returns.
    ExpectAnswered("block APP.B {\n    print " + std::string(100000, '(') + "\n}\n");
    // Prefix operators nest without any closing sign, so this depth is reached by another route
    // than the brackets.
    ExpectAnswered("block APP.B {\n    print " + std::string(100000, '-') + "1\n}\n");
    ExpectAnswered("block APP.B {\n    print " + std::string(100000, '!') + "\n}\n");
    std::string blocks = "block APP.B {\n";
    // The same for statements: ten thousand `if` blocks, none of them closed, so the nesting is in
    // the blocks and not in an expression.
    for (int i = 0; i < 10000; ++i) blocks += "if TRUE {\n";
    ExpectAnswered(blocks);
}

}  // namespace
}  // namespace zsim::test
