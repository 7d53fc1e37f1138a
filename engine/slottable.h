#ifndef SLOTTABLE_H
#define SLOTTABLE_H

#include <cstdint>
#include <limits>
#include <vector>

/// Numbers the distinct non-zero 64-bit keys it is given 0, 1, 2, ... in order
/// of arrival: an open-addressing hash table, for the hot lookups of the search.
class SlotTable
{
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    /// The slot of key, or none.
    std::uint32_t find(const std::uint64_t& key) const
    {
        if (keys.empty())
            return none;
        for (std::size_t i = home(key);; i = (i + 1) & (keys.size() - 1)) {
            if (keys[i] == key)
                return slotOfPlace[i];
            if (keys[i] == 0)
                return none;
        }
    }

    /// The slot of key, a new one if key is new.
    std::uint32_t insert(const std::uint64_t& key)
    {
        if (2 * (used + 1) > keys.size())
            grow();
        std::size_t i = home(key);
        for (; keys[i] != 0; i = (i + 1) & (keys.size() - 1)) {
            if (keys[i] == key)
                return slotOfPlace[i];
        }
        keys[i] = key;
        slotOfPlace[i] = static_cast<std::uint32_t>(used);
        return static_cast<std::uint32_t>(used++);
    }

    std::size_t size() const { return used; }

private:
    std::size_t home(const std::uint64_t& key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    }

    void grow()
    {
        std::vector<std::uint64_t> oldKeys(keys.empty() ? 1024 : 2 * keys.size(), 0);
        std::vector<std::uint32_t> oldSlotOfPlace(oldKeys.size(), none);
        oldKeys.swap(keys);
        oldSlotOfPlace.swap(slotOfPlace);
        shift = 64;
        for (std::size_t size = keys.size(); size > 1; size /= 2)
            --shift;
        for (std::size_t j = 0; j < oldKeys.size(); ++j) {
            if (oldKeys[j] == 0)
                continue;
            std::size_t i = home(oldKeys[j]);
            while (keys[i] != 0)
                i = (i + 1) & (keys.size() - 1);
            keys[i] = oldKeys[j];
            slotOfPlace[i] = oldSlotOfPlace[j];
        }
    }

    std::vector<std::uint64_t> keys; // 0 marks an empty place
    std::vector<std::uint32_t> slotOfPlace;
    std::size_t used = 0;
    int shift = 64;
};

#endif // SLOTTABLE_H
