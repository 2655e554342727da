// A covering array of strength 2, made by in-parameter-order growth (IPOG):
// rows of one value per dimension in which every pair of values of any two
// dimensions that can stand together occurs at least once. Deterministic: the
// same tables make the same rows on every platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace covering {

inline constexpr std::uint16_t UNSET = 0xFFFF;

template <std::size_t Dimensions> struct Row {
    std::uint16_t values[Dimensions];
};

// The most rows growth can make: the two largest dimensions' product, and at
// most a row for every pair of the others.
template <std::size_t Dimensions>
constexpr std::size_t most_rows(const std::size_t (&values)[Dimensions])
{
    std::size_t sorted[Dimensions];
    std::copy(values, values + Dimensions, sorted);
    for (std::size_t n = 1; n < Dimensions; ++n) {
        for (std::size_t m = n; m > 0 && sorted[m] > sorted[m - 1]; --m) {
            std::swap(sorted[m], sorted[m - 1]);
        }
    }
    std::size_t rows = sorted[0] * sorted[1];
    for (std::size_t k = 2; k < Dimensions; ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            rows += sorted[k] * sorted[j];
        }
    }
    return rows;
}

// Bits enough to mark the pairs of one dimension with all the others.
template <std::size_t Dimensions>
constexpr std::size_t most_pair_bits(const std::size_t (&values)[Dimensions])
{
    std::size_t all = 0;
    std::size_t largest = 0;
    for (const std::size_t count : values) {
        all += count;
        largest = std::max(largest, count);
    }
    return largest * all;
}

// Fills `rows` (room for most_rows()) and returns how many it made. `pair_bits`
// is scratch of most_pair_bits() bits. can_pair(d, v, e, u) says whether value v
// of dimension d and value u of dimension e can stand in one row; value 0 of
// every dimension must stand with any value, for it fills what no pair asks.
template <std::size_t Dimensions, class CanPair>
std::size_t cover(const std::size_t (&values)[Dimensions], CanPair can_pair, Row<Dimensions> *rows,
                  unsigned char *pair_bits)
{
    // Largest dimensions first: the first two are taken whole.
    std::size_t order[Dimensions];
    for (std::size_t n = 0; n < Dimensions; ++n) {
        order[n] = n;
    }
    // By insertion, which keeps ties in order and, unlike std::stable_sort,
    // asks for no memory (nor the C++ library's allocator).
    for (std::size_t n = 1; n < Dimensions; ++n) {
        for (std::size_t m = n; m > 0 && values[order[m]] > values[order[m - 1]]; --m) {
            std::swap(order[m], order[m - 1]);
        }
    }
    std::size_t count = 0;
    for (std::size_t v = 0; v < values[order[0]]; ++v) {
        for (std::size_t u = 0; u < values[order[1]]; ++u) {
            if (!can_pair(order[0], v, order[1], u)) {
                continue;
            }
            Row<Dimensions> &row = rows[count++];
            std::fill(row.values, row.values + Dimensions, UNSET);
            row.values[order[0]] = static_cast<std::uint16_t>(v);
            row.values[order[1]] = static_cast<std::uint16_t>(u);
        }
    }
    for (std::size_t k = 2; k < Dimensions; ++k) {
        const std::size_t d = order[k];
        // The bit of (d = v, order[j] = u) lies at start[j] + v * values[order[j]] + u.
        std::size_t start[Dimensions] = {};
        std::size_t bits = 0;
        for (std::size_t j = 0; j < k; ++j) {
            start[j] = bits;
            bits += values[d] * values[order[j]];
        }
        std::fill(pair_bits, pair_bits + bits, 0);
        for (std::size_t j = 0; j < k; ++j) {
            for (std::size_t v = 0; v < values[d]; ++v) {
                for (std::size_t u = 0; u < values[order[j]]; ++u) {
                    // A pair that cannot stand counts as covered.
                    pair_bits[start[j] + v * values[order[j]] + u] =
                        can_pair(d, v, order[j], u) ? 0 : 1;
                }
            }
        }
        auto bit = [&](std::size_t j, std::size_t v, std::size_t u) -> unsigned char & {
            return pair_bits[start[j] + v * values[order[j]] + u];
        };
        // Across: each row takes the value that covers most pairs not yet
        // covered, the plainest (lowest) where values tie.
        for (std::size_t r = 0; r < count; ++r) {
            Row<Dimensions> &row = rows[r];
            std::size_t best = 0;
            std::size_t best_gain = 0;
            for (std::size_t v = 0; v < values[d]; ++v) {
                std::size_t gain = 0;
                bool fits = true;
                for (std::size_t j = 0; j < k && fits; ++j) {
                    const std::uint16_t u = row.values[order[j]];
                    if (u == UNSET) {
                        continue;
                    }
                    fits = can_pair(d, v, order[j], u);
                    gain += bit(j, v, u) == 0 ? 1U : 0U;
                }
                if (fits && gain > best_gain) {
                    best = v;
                    best_gain = gain;
                }
            }
            row.values[d] = static_cast<std::uint16_t>(best);
            for (std::size_t j = 0; j < k; ++j) {
                if (row.values[order[j]] != UNSET) {
                    bit(j, best, row.values[order[j]]) = 1;
                }
            }
        }
        // Down: each pair still not covered joins a row made for another pair
        // of the same value of d where it can, or a row of its own.
        const std::size_t first_new = count;
        for (std::size_t j = 0; j < k; ++j) {
            for (std::size_t v = 0; v < values[d]; ++v) {
                for (std::size_t u = 0; u < values[order[j]]; ++u) {
                    if (bit(j, v, u) != 0) {
                        continue;
                    }
                    bit(j, v, u) = 1;
                    Row<Dimensions> *joined = nullptr;
                    for (std::size_t r = first_new; r < count && joined == nullptr; ++r) {
                        Row<Dimensions> &row = rows[r];
                        bool fits = row.values[d] == v && row.values[order[j]] == UNSET;
                        for (std::size_t i = 0; i < k && fits; ++i) {
                            const std::uint16_t w = row.values[order[i]];
                            fits = w == UNSET || can_pair(order[j], u, order[i], w);
                        }
                        joined = fits ? &row : nullptr;
                    }
                    if (joined == nullptr) {
                        joined = &rows[count++];
                        std::fill(joined->values, joined->values + Dimensions, UNSET);
                        joined->values[d] = static_cast<std::uint16_t>(v);
                    }
                    joined->values[order[j]] = static_cast<std::uint16_t>(u);
                }
            }
        }
    }
    // What no pair asked for takes the plainest value.
    for (std::size_t r = 0; r < count; ++r) {
        std::replace(rows[r].values, rows[r].values + Dimensions, UNSET, std::uint16_t{0});
    }
    return count;
}

} // namespace covering
