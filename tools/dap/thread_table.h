// The debuggee's threads as the editor's thread numbers, and what holds each stopped thread: the event set
// that suspended it (resumed by its suspend policy) or a pause, with the frames read while it stands.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/dap/library_objects.h"
#include "tools/dap/protocol.h"

namespace zdap {

struct Hold {
    EventSetPtr set;      // the set that suspended the thread; null for a pause
    bool paused = false;  // suspended by ThreadReference.Suspend
    bool framesKnown = false;
    std::vector<Owned<JStackFrame>> frames;  // top first
    std::vector<int64_t> frameIds;           // parallel to frames
    std::optional<ExceptionInfoBody> exception;
};

class ThreadTable {
  public:
    explicit ThreadTable(JVirtualMachine* vm) : m_vm(vm) {}

    // The editor's number of the thread, given on first sight and kept for the session.
    int64_t IdOf(const uint8_t* threadID);
    // A new mirror of the thread; throws RequestError for a number no thread has.
    Owned<JThreadReference> Mirror(int64_t id) const;

    // The hold of a stopped thread; null while it runs.
    Hold* HoldOf(int64_t id);
    Hold& Stop(int64_t id, EventSetPtr set, bool paused);
    std::vector<int64_t> Held() const;
    // Resumes the thread as its hold says and forgets the hold and its frames; the debuggee's result.
    int32_t Release(int64_t id);
    // Forgets every hold without resuming: the connection is gone.
    void DropAll();

    // The thread's frames, read once per stop; throws RequestError when they cannot be had.
    Hold& Frames(int64_t id);
    // The frame of a frame number while its thread stands; null otherwise.
    JStackFrame* Frame(int64_t frameId, int64_t* threadId);

  private:
    JVirtualMachine* m_vm;
    std::map<IdKey, int64_t> m_ids;
    std::map<int64_t, IdKey> m_keys;
    std::map<int64_t, Hold> m_holds;
    std::map<int64_t, std::pair<int64_t, size_t>> m_frames;  // frame number -> thread, index
    int64_t m_nextFrameId = 1;
};

}  // namespace zdap
