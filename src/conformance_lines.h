// The lines of strict-utf8-conformance's report, in order: the named cases
// and the families of decoding, then the named cases and the families of
// encoding.
#pragma once

#include <cstddef>
#include <string_view> // std::size; <iterator> brings in locales, which musl lacks

#include "conformance_cases.h"
#include "conformance_encoding_cases.h"
#include "conformance_encoding_families.h"
#include "conformance_families.h"

namespace conformance {

inline constexpr std::size_t DECODING_LINES = std::size(CASES) + std::size(FAMILIES);
inline constexpr std::size_t LINES =
    DECODING_LINES + std::size(ENCODING_CASES) + std::size(ENCODING_FAMILIES);

} // namespace conformance
