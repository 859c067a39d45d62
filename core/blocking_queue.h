// A first-in, first-out queue between threads whose every wait ends when the connection's stop event is set.
#pragma once

#include <cstdint>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/sync.h"
#include "zjdwp/constants.h"

namespace zjdwp {

// Holds elements of type T (a pointer type; owning pointers make the queue own what it holds). Any number of
// producers; one consumer.
template <class T>
class JBlockingQueue {
  public:
    JBlockingQueue(const wchar_t* name, std::shared_ptr<platform::ManualResetEvent> stop)
        : m_stop(std::move(stop)) {
        std::wcsncpy(m_name, name ? name : L"", kNameCapacity - 1);
    }
    JBlockingQueue(const JBlockingQueue&) = delete;
    JBlockingQueue& operator=(const JBlockingQueue&) = delete;

    const wchar_t* Name() const { return m_name; }

    // Appends. On failure the element stays with the caller.
    int32_t Push(T&& element) {
        if (int32_t result = Lock()) return result;
        const bool wasEmpty = m_items.empty();
        try {
            m_items.push_back(std::move(element));
        } catch (...) {
            m_lock.unlock();
            return JDWPError::OUT_OF_MEMORY;
        }
        const bool wake = wasEmpty && m_waiting;
        if (wake) m_waiting = false;
        m_lock.unlock();
        if (wake) m_signal.Release();
        return JResult::SUCCESS;
    }

    // Removes the oldest element, blocking while the queue is empty.
    int32_t Pop(T* out) {
        *out = T();
        if (int32_t result = Lock()) return result;
        if (m_items.empty()) {
            m_waiting = true;
            m_lock.unlock();
            if (int32_t result = WaitSignal()) return result;
            if (int32_t result = Lock()) return result;
        }
        if (m_items.empty()) {
            m_lock.unlock();
            return JDWPError::INTERNAL;
        }
        *out = std::move(m_items.front());
        m_items.pop_front();
        m_lock.unlock();
        return JResult::SUCCESS;
    }

    // Removes the oldest element; NOT_FOUND at once when there is none (the out element is then untouched).
    int32_t TryPop(T* out) {
        if (int32_t result = Lock()) return result;
        if (m_items.empty()) {
            m_lock.unlock();
            return JDWPError::NOT_FOUND;
        }
        *out = std::move(m_items.front());
        m_items.pop_front();
        m_lock.unlock();
        return JResult::SUCCESS;
    }

    // Blocks until an element is queued; removes nothing.
    int32_t WaitNotEmpty() {
        if (int32_t result = Lock()) return result;
        if (!m_items.empty()) {
            m_lock.unlock();
            return JResult::SUCCESS;
        }
        m_waiting = true;
        m_lock.unlock();
        if (int32_t result = WaitSignal()) return result;
        std::lock_guard<std::mutex> hold(m_lock);
        m_waiting = false;
        return JResult::SUCCESS;
    }

    // Whether nothing is queued now.
    bool Empty() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_items.empty();
    }

    // Takes every element out, oldest first, whether or not the stop event is set: for the owner's teardown.
    std::deque<T> TakeAll() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::deque<T> all;
        all.swap(m_items);
        return all;
    }

  private:
    static constexpr size_t kNameCapacity = 128;

    int32_t Lock() {
        switch (platform::WaitForStopOr(*m_stop, m_lock)) {
            case platform::WaitResult::Acquired:
                return JResult::SUCCESS;
            case platform::WaitResult::Stopped:
                return JDWPError::VM_DEAD;
            default:
                return JDWPError::INTERNAL;
        }
    }

    int32_t WaitSignal() {
        switch (platform::WaitForStopOr(*m_stop, m_signal)) {
            case platform::WaitResult::Acquired:
                return JResult::SUCCESS;
            case platform::WaitResult::Stopped:
                return JDWPError::VM_DEAD;
            default:
                return JDWPError::INTERNAL;
        }
    }

    std::shared_ptr<platform::ManualResetEvent> m_stop;
    std::deque<T> m_items;
    bool m_waiting = false;  // a consumer is (about to be) blocked on the signal
    std::mutex m_lock;
    platform::Semaphore m_signal;
    wchar_t m_name[kNameCapacity] = {};
};

}  // namespace zjdwp
