/*
 * Gives threads and stack frames the numbers the editor uses and keeps a hold for each stopped
 * thread. Stop creates the hold, Frames fills in its stack on first demand, Frame finds a single
 * frame by number, and Release ends it all by resuming the thread. A thread counts as stopped
 * exactly while m_holds has an entry for it.
 */
#include "tools/dap/thread_table.h"

#include "tools/dap/request_error.h"

namespace zdap {

int64_t ThreadTable::IdOf(const uint8_t* threadID) {
    const IdKey key(threadID);
    const auto found = m_ids.find(key);
    if (found != m_ids.end()) return found->second;
    // Entries are never removed from m_ids, so size plus one is always unused: the first thread
    // gets 1, the second 2.
    const int64_t id = static_cast<int64_t>(m_ids.size()) + 1;
    m_ids[key] = id;
    m_keys[id] = key;
    return id;
}

Owned<JThreadReference> ThreadTable::Mirror(int64_t id) const {
    const auto found = m_keys.find(id);
    if (found == m_keys.end()) throw RequestError("no thread has the number " + std::to_string(id));
    return Owned<JThreadReference>(new JThreadReference(m_vm, found->second.bytes));
}

Hold* ThreadTable::HoldOf(int64_t id) {
    const auto found = m_holds.find(id);
    return found == m_holds.end() ? nullptr : &found->second;
}

Hold& ThreadTable::Stop(int64_t id, EventSetPtr set, bool paused) {
    Hold& hold = m_holds[id];
    hold.set = std::move(set);
    hold.paused = paused;
    return hold;
}

std::vector<int64_t> ThreadTable::Held() const {
    std::vector<int64_t> held;
    for (const auto& entry : m_holds) held.push_back(entry.first);
    return held;
}

int32_t ThreadTable::Release(int64_t id) {
    const auto found = m_holds.find(id);
    if (found == m_holds.end()) return JResult::SUCCESS;
    // The hold leaves the table before anything is resumed, so the thread counts as running even
    // if a resume fails. Its frames go first too, since JDWP frame IDs are valid only while the
    // thread is suspended.
    Hold hold = std::move(found->second);
    m_holds.erase(found);
    for (int64_t frameId : hold.frameIds) m_frames.erase(frameId);
    hold.frames.clear();
    int32_t result = JResult::SUCCESS;
    if (hold.set) result = hold.set->Resume();
    if (hold.paused) {
        const int32_t resumed = Mirror(id)->Resume();
        // The first failure wins: an error from the event set is not overwritten by the pause's
        // result.
        if (result == JResult::SUCCESS) result = resumed;
    }
    return result;
}

void ThreadTable::DropAll() {
    m_holds.clear();
    m_frames.clear();
}

Hold& ThreadTable::Frames(int64_t id) {
    Hold* hold = HoldOf(id);
    if (!hold)
        throw RequestError("thread " + std::to_string(id) +
                           " is running: its stack can be read once it stops");
    if (hold->framesKnown) return *hold;
    JStackFrameList* frames = nullptr;
    const int32_t result = Mirror(id)->Frames(&frames);
    // The list owns nothing: its frames go to the hold, the list itself here.
    std::unique_ptr<JStackFrameList> list(frames);
    if (result != JResult::SUCCESS || !frames) {
        // No hold has taken these frames yet, so they are disposed here. Success without a list is
        // reported as INTERNAL.
        if (frames)
            for (JStackFrame* frame : *frames) frame->Dispose();
        throw RequestError(
            Failure("the frames of thread " + std::to_string(id), result ? result : JDWPError::INTERNAL));
    }
    for (JStackFrame* frame : *frames) {
        // The counter is never set back, so a number from an earlier stop cannot name a newer
        // frame: after frames 1 to 3 are released, the next stop begins at 4.
        const int64_t frameId = m_nextFrameId++;
        m_frames[frameId] = {id, hold->frames.size()};
        hold->frames.emplace_back(frame);
        hold->frameIds.push_back(frameId);
    }
    // Set only after a full read, so a failed one is tried again on the next call.
    hold->framesKnown = true;
    return *hold;
}

JStackFrame* ThreadTable::Frame(int64_t frameId, int64_t* threadId) {
    const auto found = m_frames.find(frameId);
    if (found == m_frames.end()) return nullptr;
    Hold* hold = HoldOf(found->second.first);
    if (!hold || found->second.second >= hold->frames.size()) return nullptr;
    *threadId = found->second.first;
    return hold->frames[found->second.second].get();
}

}  // namespace zdap
