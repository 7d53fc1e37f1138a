#ifndef ZEROEDPAGES_H
#define ZEROEDPAGES_H

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

/// An array of zeros straight from the system, for large tables of which a
/// search may use little: its pages stay unwritten, and cost nothing, until
/// first touched. T must be valid as all-zero bytes.
template <typename T>
class ZeroedPages
{
public:
    ZeroedPages() = default;

    explicit ZeroedPages(const std::size_t& size)
        : bytes(size * sizeof(T))
    {
#if defined(__linux__)
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
#else
        void* pages = std::calloc(size, sizeof(T));
        if (!pages)
            throw std::bad_alloc();
#endif
        data = static_cast<T*>(pages);
    }

    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    ZeroedPages& operator=(ZeroedPages&& other) noexcept
    {
        release();
        data = std::exchange(other.data, nullptr);
        bytes = std::exchange(other.bytes, 0);
        return *this;
    }

    ~ZeroedPages() { release(); }

    T& operator[](const std::size_t& i) const { return data[i]; }
    T* get() const { return data; }

private:
    void release()
    {
        if (!data)
            return;
#if defined(__linux__)
        munmap(data, bytes);
#else
        std::free(data);
#endif
        data = nullptr;
    }

    T* data = nullptr;
    std::size_t bytes = 0;
};

#endif // ZEROEDPAGES_H
