#include "core/mirror_arena.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zjdwp {

namespace {

// The blocks kept between registries, the most recently given back first.
struct KeptBlocks {
    std::mutex lock;
    MirrorArena::Block* first = nullptr;
    size_t bytes = 0;
};

// Never destroyed: a registry may go after the process's static objects, and what is kept stays reachable
// from here until the process ends.
KeptBlocks& Kept() {
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

}  // namespace

MirrorArena::Block* MirrorArena::TakeBlock(size_t size) {
    {
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        // The first kept block that is large enough; a much larger one is left for a larger listing.
        for (Block** at = &kept.first; *at; at = &(*at)->next) {
            Block* block = *at;
            if (block->size < size || block->size / 4 > size) continue;
            *at = block->next;
            kept.bytes -= block->size;
            return block;
        }
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block) {
        block->size = size;
        block->mapped = 0;
    }
    return block;
}

void MirrorArena::MapAhead(char* from, char* to) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Whole pages only; the one holding `from` was mapped with what came before it, or is the block's first.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    // A system without it leaves the pages to be mapped as they are first written, which works the same.
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

void MirrorArena::GiveBack(Block* block) {
    {
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.bytes + block->size <= kMostKept) {
            block->next = kept.first;
            kept.first = block;
            kept.bytes += block->size;
            return;
        }
    }
    std::free(block);
}

}  // namespace zjdwp
