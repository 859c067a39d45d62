// A reply taken apart as its bytes arrive: a command whose reply is large (a class listing) does its work on
// what has come while the rest is still coming, so that the work is done when the last byte is.
#pragma once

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
    // the command's own thread, between two reads of the connection, and only while that thread reads it;
    // the whole reply then reaches the command as any reply does.
    virtual void More(const JDWPMessage& begun) noexcept = 0;

  protected:
    ~ReplyStream() = default;

  private:
    const int32_t m_id;
};

}  // namespace zjdwp
