/*
 * Keeps the call stack and the state of one session so that other threads can read them while it
 * runs. The session's own thread pushes and pops frames and sets the state; readers take the same
 * mutex and leave with copies or shared pointers, which outlast a later Pop. A frame refers to its
 * Method without owning it, so the method must outlive the frame.
 */
#include "tools/zsim/session.h"

#include <utility>

namespace zsim {
namespace {

// Makes a fresh cell per entry in table order, so a slot number is an index into
// Method::Variables().
std::vector<std::shared_ptr<Cell>> CellsOf(const Method& method) {
    std::vector<std::shared_ptr<Cell>> cells;
    for (const VariableEntry& entry : method.Variables()) cells.push_back(std::make_shared<Cell>(entry.type));
    return cells;
}

}  // namespace

Frame::Frame(uint64_t serial, const Method& method)
    : m_serial(serial), m_method(method), m_slots(CellsOf(method)) {}

std::shared_ptr<Cell> Frame::Slot(int32_t slot) const {
    if (slot < 0 || slot >= SlotCount()) return nullptr;
    return m_slots[static_cast<size_t>(slot)];
}

Session::Session(int number) : m_number(number), m_name("session " + std::to_string(number)) {}

SessionState Session::State() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

RaisedPtr Session::Uncaught() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uncaught;
}

std::vector<std::shared_ptr<const Frame>> Session::Frames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::shared_ptr<const Frame>>(m_frames.rbegin(), m_frames.rend());
}

std::shared_ptr<const Frame> Session::FindFrame(uint64_t serial) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& frame : m_frames) {
        if (frame->Serial() == serial) return frame;
    }
    return nullptr;
}

size_t Session::Depth() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

void Session::Push(std::shared_ptr<Frame> frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.push_back(std::move(frame));
}

void Session::Pop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Needs an earlier Push: pop_back on an empty vector is undefined.
    m_frames.pop_back();
}

void Session::SetState(SessionState state, RaisedPtr uncaught) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    // A call without an exception leaves one recorded earlier in place.
    if (uncaught) m_uncaught = std::move(uncaught);
}

}  // namespace zsim
