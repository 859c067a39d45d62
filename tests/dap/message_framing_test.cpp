// The base protocol's framing, apart from any session: whole messages out of any cut of the input, and a
// sentence, never a crash, for input whose framing is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/dap/message_reader.h"
#include "tools/dap/message_writer.h"

namespace zdap {
namespace {

// Hands out the input in pieces of the given sizes, cycling, then ends (or fails).
class PieceSource : public ByteSource {
  public:
    // Without pieces, a read gets as much as its buffer holds. Sizes must be above zero, since a
    // read of 0 bytes means the end of the input.
    PieceSource(std::string input, std::vector<size_t> pieces = {}, bool fails = false)
        : m_input(std::move(input)), m_pieces(std::move(pieces)), m_fails(fails) {}

    long Read(char* buffer, size_t size) override {
        // The failure shows up once the input is used up, so whole messages ahead of it can still
        // be read.
        if (m_at >= m_input.size()) return m_fails ? -1 : 0;
        size_t take = m_input.size() - m_at;
        // With pieces 2 and 3 the reads yield 2, 3, 2, 3 bytes and so on, each capped by what is
        // left and by the caller's buffer.
        if (!m_pieces.empty()) take = std::min(take, m_pieces[m_reads++ % m_pieces.size()]);
        take = std::min(take, size);
        std::copy_n(m_input.data() + m_at, take, buffer);
        m_at += take;
        return static_cast<long>(take);
    }

  private:
    std::string m_input;
    std::vector<size_t> m_pieces;
    bool m_fails;
    size_t m_at = 0;
    size_t m_reads = 0;
};

// The length counts bytes, not characters, and a blank line separates header from body: "{}"
// becomes "Content-Length: 2\r\n\r\n{}".
std::string Frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads until a result is not a message and leaves that result in last, so the caller can tell a
// proper end from broken framing.
std::vector<std::string> Bodies(MessageReader& reader, MessageReader::Result* last) {
    std::vector<std::string> bodies;
    for (;;) {
        *last = reader.Next();
        if (last->status != MessageReader::Status::Message) return bodies;
        bodies.push_back(last->body);
    }
}

TEST(MessageReader, TakesWholeMessagesOutOfAnyCutOfTheInput) {
    // The second message has an extra header field and a non-ASCII letter. Its \r\n is inside a
    // raw string, so the body holds backslashes and letters, not line breaks. The third has a
    // length of 0 and still counts as a message.
    const std::string input = Frame(R"({"seq":1})") +
                              "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n" +
                              Frame(R"({"seq":2,"text":"é\r\n\r\n"})") + Frame("");
    // Pieces of one byte cut at each possible place, between \r and \n as well; 1000 takes the
    // whole input in one read.
    for (const std::vector<size_t>& pieces :
         std::vector<std::vector<size_t>>{{}, {1}, {2, 3}, {16, 1}, {7}, {1000}}) {
        PieceSource source(input, pieces);
        MessageReader reader(source);
        MessageReader::Result last;
        EXPECT_EQ(Bodies(reader, &last),
                  (std::vector<std::string>{R"({"seq":1})", R"({"seq":2,"text":"é\r\n\r\n"})", ""}))
            << "pieces of " << (pieces.empty() ? 0 : pieces[0]);
        EXPECT_EQ(last.status, MessageReader::Status::End);
    }
}

TEST(MessageReader, TakesBareLineFeedsAndAnyLetterCaseOfTheField) {
    // The second header also has no space after the colon, and the reader must accept that too.
    PieceSource source("content-length: 2\n\n{}CONTENT-LENGTH:2\r\n\r\n[]");
    MessageReader reader(source);
    MessageReader::Result last;
    EXPECT_EQ(Bodies(reader, &last), (std::vector<std::string>{"{}", "[]"}));
    EXPECT_EQ(last.status, MessageReader::Status::End);
}

// The problem is a part of the expected sentence, so the wording around it may change without
// breaking the test.
struct BrokenCase {
    const char* name;
    std::string input;
    const char* problem;
};

TEST(MessageReader, EndsWithASentenceWhenTheFramingIsLost) {
    // A length too large to take as a number is reported differently from one that is merely over
    // the limit, here 1025 against 1024. A repeated length is refused even when both values agree.
    // The endless header has 9000 bytes without a line end, so the reader must give up at 8192 and
    // not go on collecting.
    const BrokenCase cases[] = {
        {"no length", "Content-Type: x\r\n\r\n{}", "has no Content-Length"},
        {"no colon", "Content-Length 2\r\n\r\n{}", "a header line without a colon"},
        {"letters", "Content-Length: 2x\r\n\r\n{}", "Content-Length is no number of bytes"},
        {"negative", "Content-Length: -2\r\n\r\n{}", "Content-Length is no number of bytes"},
        {"empty", "Content-Length:\r\n\r\n{}", "Content-Length is no number of bytes"},
        {"huge", "Content-Length: 99999999999999\r\n\r\n", "Content-Length is no number of bytes"},
        {"twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "gives Content-Length twice"},
        {"over the limit", "Content-Length: 1025\r\n\r\n",
         "a message of 1025 bytes is over the limit of 1024 bytes"},
        {"cut in the header", "Content-Length: 2\r\n", "ended inside a message's header"},
        {"cut in the body", "Content-Length: 20\r\n\r\n{\"seq\":", "ended inside a message's body"},
        {"endless header", std::string(9000, 'x'), "longer than 8192 bytes"},
    };
    for (const BrokenCase& broken : cases) {
        PieceSource source(broken.input, {5});
        MessageReader reader(source, 1024);
        const MessageReader::Result result = reader.Next();
        EXPECT_EQ(result.status, MessageReader::Status::Broken) << broken.name;
        EXPECT_NE(result.problem.find(broken.problem), std::string::npos)
            << broken.name << ": " << result.problem;
        // Once the framing is lost there is no telling where the next message starts, so the
        // reader stays broken.
        EXPECT_EQ(reader.Next().status, MessageReader::Status::Broken)
            << broken.name << ": nothing after it is trusted";
    }
}

TEST(MessageReader, TellsAFailedInputFromAnEndedOne) {
    // The source returns -1 where it would otherwise return 0, after one whole message.
    PieceSource source(Frame("{}"), {}, true);
    MessageReader reader(source);
    EXPECT_EQ(reader.Next().status, MessageReader::Status::Message);
    const MessageReader::Result failed = reader.Next();
    EXPECT_EQ(failed.status, MessageReader::Status::Broken);
    EXPECT_EQ(failed.problem, "the input failed");
}

// Keeps what is written, from any thread.
class RecordingSink : public ByteSink {
  public:
    // The lock keeps a single call whole. It does not join several calls, so a message split over
    // more than one Write could still be mixed with another thread's.
    bool Write(const char* bytes, size_t size) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_gone) return false;
        m_written.append(bytes, size);
        return true;
    }
    // Returns a copy made under the lock, so the caller can read it while writers go on.
    std::string Written() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_written;
    }
    // From here on Write returns false and keeps nothing, as if the reader of the output had left.
    void Go() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_gone = true;
    }

  private:
    std::mutex m_mutex;
    std::string m_written;
    bool m_gone = false;
};

TEST(MessageWriter, WritesEachMessageWholeFromManyThreads) {
    RecordingSink sink;
    MessageWriter writer(sink);
    // 8 threads with 200 messages each give 1600 bodies to find again. The padding of 0 to 49
    // letters varies their length, so that mixed-up output would not fit its headers.
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < kEach; ++i)
                writer.Write("{\"thread\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) +
                             ",\"pad\":\"" + std::string(static_cast<size_t>(i % 50), 'x') + "\"}");
        });
    // The threads must have finished before the output is read back, or messages would be missing.
    for (std::thread& thread : threads) thread.join();
    PieceSource source(sink.Written());
    MessageReader reader(source);
    MessageReader::Result last;
    const std::vector<std::string> bodies = Bodies(reader, &last);
    EXPECT_EQ(last.status, MessageReader::Status::End);
    ASSERT_EQ(bodies.size(), static_cast<size_t>(kThreads * kEach));
    // Holds the next number due from each thread. Threads may interleave in any way, but the
    // messages of one thread must keep their order.
    std::vector<int> next(kThreads, 0);
    for (const std::string& body : bodies) {
        // The text before the thread number is 10 characters long, and stoi stops at the comma
        // after the digits. The 4 on the next line skips the "i": key in the same way.
        const int t = std::stoi(body.substr(10));
        const int i = std::stoi(body.substr(body.find("\"i\":") + 4));
        EXPECT_EQ(i, next[t]++) << "each thread's messages in its order";
    }
}

TEST(MessageWriter, FailsAtOnceOnceTheOutputIsGone) {
    RecordingSink sink;
    MessageWriter writer(sink);
    EXPECT_TRUE(writer.Write("{}"));
    sink.Go();
    EXPECT_FALSE(writer.Write("{}"));
    // The refused message left no trace, not even a header, and the first one was framed just as
    // Frame does it.
    EXPECT_EQ(sink.Written(), Frame("{}"));
}

}  // namespace
}  // namespace zdap
