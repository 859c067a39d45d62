// The memory of the type mirrors a class listing makes, and of their signatures: taken from large blocks one
// after another and given back all at once with the registry, instead of a few heap blocks per class. The
// blocks a registry gives back are kept for the next registry of the process, up to a bound, so that the
// next connection's listing finds its memory already mapped: on a machine where a page fault costs
// microseconds, a listing of 100,000 classes faults some 7,000 pages into fresh memory, and unmaps them
// again at the end.
#pragma once

#include <cstddef>
#include <new>

namespace zjdwp {

class MirrorArena {
  public:
    MirrorArena() = default;
    MirrorArena(const MirrorArena&) = delete;
    MirrorArena& operator=(const MirrorArena&) = delete;
    ~MirrorArena() {
        NoteMapped();
        while (m_blocks) {
            Block* next = m_blocks->next;
            GiveBack(m_blocks);
            m_blocks = next;
        }
    }

    // `bytes` aligned for any object; throws std::bad_alloc when no block can be had.
    void* Allocate(size_t bytes) {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<size_t>(m_end - m_next) < bytes) AddBlock(bytes);
        if (static_cast<size_t>(m_populated - m_next) < bytes) Populate(m_next + bytes);
        void* taken = m_next;
        m_last = m_next;
        m_next += bytes;
        return taken;
    }
    // Gives back the end of the allocation made last, which turned out to need only `bytes`.
    void Shrink(void* last, size_t bytes) {
        if (last != m_last) return;
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        m_next = static_cast<char*>(last) + bytes;
    }
    // The next block has room for at least `bytes` more, so that a listing of known size takes one block.
    void Expect(size_t bytes) {
        if (static_cast<size_t>(m_end - m_next) >= bytes) return;
        // An eighth more, in whole megabytes: the next listing of about the same size fits in this block
        // once it is kept, though a debuggee lists a few classes more each time.
        constexpr size_t kUnit = 1024 * 1024;
        bytes += bytes / 8;
        bytes = (bytes + kUnit - 1) / kUnit * kUnit;
        m_nextBlock = bytes > m_nextBlock ? bytes : m_nextBlock;
    }

    // Bytes taken from the heap so far.
    size_t Reserved() const { return m_reserved; }

    struct alignas(std::max_align_t) Block {
        Block* next;
        size_t size;
        size_t mapped;  // bytes from the block's start known to be mapped already: none in a new block
    };

    // The most bytes of blocks that the process keeps for later registries and large replies.
    static constexpr size_t kMostKept = 96 * 1024 * 1024;

    // A kept block of at least `size` bytes, or a new one; null when none can be had.
    static Block* TakeBlock(size_t size);
    // Keeps the block for a later registry, or frees it when the bound is reached.
    static void GiveBack(Block* block);
    // Maps the pages of [from, to) now, in one call, where the system can: the faults a listing would take
    // page by page as it fills fresh memory, taken together ahead of it.
    static void MapAhead(char* from, char* to) noexcept;

  private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kFirstBlock = 16 * 1024;
    static constexpr size_t kLargestBlock = 8 * 1024 * 1024;
    // How far ahead of the allocations the block's pages are mapped.
    static constexpr size_t kMapAhead = 256 * 1024;

    void Populate(char* needed) noexcept {
        const size_t left = static_cast<size_t>(m_end - needed);
        char* to = needed + (left < kMapAhead ? left : kMapAhead);
        MapAhead(m_populated, to);
        m_populated = to;
    }

    // The block filled until now keeps how far it was mapped, for the registry that takes it next.
    void NoteMapped() noexcept {
        if (m_blocks)
            m_blocks->mapped = static_cast<size_t>(m_populated - reinterpret_cast<char*>(m_blocks + 1));
    }

    void AddBlock(size_t least) {
        Block* block = TakeBlock(m_nextBlock > least ? m_nextBlock : least);
        if (!block) throw std::bad_alloc();
        const size_t size = block->size;
        NoteMapped();
        block->next = m_blocks;
        m_blocks = block;
        m_reserved += size;
        m_next = reinterpret_cast<char*>(block + 1);
        m_end = m_next + size;
        // A kept block that a listing filled before is mapped as far as it went.
        m_populated = m_next + (block->mapped < size ? block->mapped : size);
        m_last = nullptr;
        // Each block twice the one before, up to a bound: few blocks for a large listing, little waste for
        // a small one.
        m_nextBlock = size * 2 < kLargestBlock ? size * 2 : kLargestBlock;
    }

    Block* m_blocks = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    char* m_populated = nullptr;  // the block's pages are mapped up to here
    void* m_last = nullptr;
    size_t m_nextBlock = kFirstBlock;
    size_t m_reserved = 0;
};

}  // namespace zjdwp
