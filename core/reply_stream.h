// A reply taken apart as its bytes arrive: a command whose reply is large (a class listing) does its work on
// what has come while the rest is still coming, so that the work is done when the last byte is.
#pragma once

#include <cstddef>
#include <cstdint>

struct JDWPMessage;

namespace zjdwp {

class ReplyStream {
  public:
    explicit ReplyStream(int32_t id) : m_id(id) {}
    ReplyStream(const ReplyStream&) = delete;
    ReplyStream& operator=(const ReplyStream&) = delete;

    // The packet id of the command whose reply this is.
    int32_t Id() const { return m_id; }
    // The reply as far as it has come: its header, and its data so far, more of which is to come. Told on
    // the command's own thread, between two reads of the connection, and only while that thread reads it.
    // Answers how many bytes from the front of the data it is done with: they are dropped, so that the data
    // it is told of next, and the reply that reaches the command in the end, begin after them (the reply's
    // length still counts them).
    virtual size_t More(const JDWPMessage& begun) noexcept = 0;

  protected:
    ~ReplyStream() = default;

  private:
    const int32_t m_id;
};

}  // namespace zjdwp
