// The two ends of the byte stream the editor and the adapter talk over: standard input and output, or a
// TCP connection.
#pragma once

#include <cstddef>

namespace zdap {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer, waiting for at least one: the count read, 0 at the end of the input, -1
    // when the input failed.
    virtual long Read(char* buffer, size_t size) = 0;
};

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // All of the bytes, or false when the output is gone.
    virtual bool Write(const char* bytes, size_t size) = 0;
};

}  // namespace zdap
