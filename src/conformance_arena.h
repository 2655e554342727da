// Where strict-utf8-conformance makes its inputs: an arena of pages, one of
// which it makes unreadable while it asks, and room for the covering array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conformance_dimensions.h"
#include "conformance_encoding_dimensions.h"
#include "conformance_plan.h"
#include "covering_array.h"

namespace conformance {

inline constexpr std::size_t PAGE = 4096;
// Room for the largest input: 16 MiB and a sequence past it.
inline constexpr std::size_t ARENA_SIZE = 16 * MIB + 64 * 1024;
inline constexpr unsigned long long DEFAULT_SEED = 1;
// Each input is asked again at the page end (PageEnd), which holds the largest.
inline constexpr std::size_t PAGE_END_SIZE = ARENA_SIZE;

using CoveringRow = covering::Row<DIMENSION_COUNT>;
// Room for either direction's covering array.
inline constexpr std::size_t MOST_COVERING_ROWS =
    std::max(covering::most_rows(VALUES), covering::most_rows(ENCODING_VALUES));
inline constexpr std::size_t MOST_PAIR_BITS =
    std::max(covering::most_pair_bits(VALUES), covering::most_pair_bits(ENCODING_VALUES));

// Where inputs are made: the first page boundary in ARENA_STORAGE bytes that
// whoever asks provides, so that addresses fall alike wherever the storage
// lies; ARENA_SIZE bytes from it, then a page that may be made unreadable and
// a page after it; then room for the covering array's rows.
class Arena {
public:
    explicit Arena(unsigned char *storage)
        : base_(storage + (PAGE - reinterpret_cast<std::uintptr_t>(storage) % PAGE) % PAGE)
    {
    }
    // Where an input starts `offset` bytes past the boundary.
    unsigned char *at(std::size_t offset) const { return base_ + offset; }
    // The page the survey makes unreadable while it asks inputs beside it.
    unsigned char *unreadable_page() const { return base_ + ARENA_SIZE; }
    // Where the covering array's rows are made.
    CoveringRow *rows() const
    {
        return static_cast<CoveringRow *>(static_cast<void *>(base_ + ARENA_SIZE + 2 * PAGE));
    }
    unsigned char *pair_bits() const
    {
        return base_ + ARENA_SIZE + 2 * PAGE + MOST_COVERING_ROWS * sizeof(CoveringRow);
    }

private:
    unsigned char *base_;
};

// Storage an Arena can align and fill.
inline constexpr std::size_t ARENA_STORAGE =
    PAGE + ARENA_SIZE + 2 * PAGE + MOST_COVERING_ROWS * sizeof(CoveringRow) + MOST_PAIR_BITS;

} // namespace conformance
