#ifndef SETARENA_H
#define SETARENA_H

#include "hugepages.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

/// Memory for the many large note sets of one search. Sets are made once and
/// kept to the end, so their memory is handed out from big blocks and given
/// back all at once; the blocks are advised as huge pages, as touching small
/// pages one by one costs more than filling them.
class SetArena
{
public:
    /// bytes at an alignment of at most that of std::max_align_t.
    void* allocate(const std::size_t& bytes, const std::size_t& alignment)
    {
        if (bytes > blockSize / 4)
            return newBlock(bytes, large);
        std::size_t start = (used + alignment - 1) & ~(alignment - 1);
        if (!current || start + bytes > blockSize) {
            current = newBlock(blockSize, blocks);
            start = 0;
        }
        used = start + bytes;
        return current + start;
    }

private:
    static char* newBlock(const std::size_t& size, std::vector<std::unique_ptr<char[]>>& list)
    {
        // new[] aligns a char block for any fundamental type.
        list.emplace_back(new char[size]);
        adviseHugePages(list.back().get(), size);
        return list.back().get();
    }

    static constexpr std::size_t blockSize = std::size_t(32) << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::unique_ptr<char[]>> large; // requests of more than a quarter block
    char* current = nullptr;
    std::size_t used = 0;
};

/// An allocator from a SetArena, or from the ordinary heap when it has none.
template <typename T>
struct ArenaAllocator
{
    using value_type = T;

    ArenaAllocator() = default;
    explicit ArenaAllocator(SetArena* arena) : arena(arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena)
    {
    }

    T* allocate(const std::size_t n)
    {
        if (arena)
            return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* data, const std::size_t n)
    {
        // Arena memory is given back with the arena.
        if (!arena)
            std::allocator<T>().deallocate(data, n);
    }

    friend bool operator==(const ArenaAllocator& a, const ArenaAllocator& b) { return a.arena == b.arena; }
    friend bool operator!=(const ArenaAllocator& a, const ArenaAllocator& b) { return a.arena != b.arena; }

    SetArena* arena = nullptr;
};

template <typename T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

#endif // SETARENA_H
