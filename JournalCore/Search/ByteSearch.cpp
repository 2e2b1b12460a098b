#include "JournalCore/Search/ByteSearch.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

namespace jg::ByteSearch {

namespace {

// The candidates of a block of starts: bit i is set when the needle's first
// and last bytes both match at start `at + i`; the rest is compared in full.
// glibc's memmem is slow on short needles in long texts; comparing two bytes
// at many positions at once leaves few places to compare.
template <typename Mask>
const char* checkCandidates(const char* haystack, size_t at, Mask mask, const char* needle, size_t length)
{
    while (mask != 0) {
        const size_t candidate = at + static_cast<size_t>(__builtin_ctzll(mask));
        if (std::memcmp(haystack + candidate + 1, needle + 1, length - 2) == 0) {
            return haystack + candidate;
        }
        mask &= mask - 1;
    }
    return nullptr;
}

// Hands each block of starts whose mask is not empty (bit i set when the
// needle's first and last bytes both match at start `at + i`) to
// `onCandidates(at, mask)` until it returns true; returns the start it
// stopped at, or the first of the starts left over past the last whole block.
#if defined(__x86_64__)
// Thirty-two starts at a time, where the processor has AVX2.
template <typename OnCandidates>
__attribute__((target("avx2"))) size_t scanBlocksAVX2(const char* haystack, size_t starts, const char* needle,
                                                      size_t length, const OnCandidates& onCandidates)
{
    const __m256i firsts = _mm256_set1_epi8(needle[0]);
    const __m256i lasts = _mm256_set1_epi8(needle[length - 1]);
    size_t at = 0;
    for (; at + 32 <= starts; at += 32) {
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + at));
        const __m256i tails =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(haystack + at + length - 1));
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(heads, firsts), _mm256_cmpeq_epi8(tails, lasts))));
        if (mask != 0 && onCandidates(at, mask)) {
            return at;
        }
    }
    return at;
}

bool hasAVX2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(__SSE2__)
// Sixteen starts at a time.
template <typename OnCandidates>
size_t scanBlocksSSE2(const char* haystack, size_t starts, const char* needle, size_t length,
                      const OnCandidates& onCandidates)
{
    const __m128i firsts = _mm_set1_epi8(needle[0]);
    const __m128i lasts = _mm_set1_epi8(needle[length - 1]);
    size_t at = 0;
    for (; at + 16 <= starts; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + at + length - 1));
        const auto mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, firsts), _mm_cmpeq_epi8(tails, lasts))));
        if (mask != 0 && onCandidates(at, mask)) {
            return at;
        }
    }
    return at;
}
#endif

// The blocks of starts below `starts` scanned as above, with the widest
// vectors the processor has.
template <typename OnCandidates>
size_t scanBlocks(const char* haystack, size_t starts, const char* needle, size_t length,
                  const OnCandidates& onCandidates)
{
#if defined(__x86_64__)
    if (hasAVX2()) {
        return scanBlocksAVX2(haystack, starts, needle, length, onCandidates);
    }
#endif
#if defined(__SSE2__)
    return scanBlocksSSE2(haystack, starts, needle, length, onCandidates);
#else
    return 0;
#endif
}

// How common a byte is in journal text, English or Indonesian: letters from
// the most to the least frequent, then everything else (digits, punctuation,
// the bytes of other characters), which is rarer still. Read from a table:
// every search asks, and a common word is searched for again at each hit.
int commonness(char byte)
{
    static constexpr std::array<std::uint8_t, 256> table = [] {
        constexpr std::string_view byFrequency = " aenitorsukhldmgcpybwfjvqxz";
        std::array<std::uint8_t, 256> made{};
        for (size_t at = 0; at < byFrequency.size(); ++at) {
            made[static_cast<unsigned char>(byFrequency[at])] = std::uint8_t(byFrequency.size() - at);
        }
        return made;
    }();
    return table[static_cast<unsigned char>(byte)];
}

// The first occurrence of `needle` in `haystack` at a start from `from`
// before `starts`, by comparing two bytes at many starts at once.
const char* findInBlocks(const char* haystack, size_t from, size_t starts, const char* needle, size_t length)
{
    const char* hit = nullptr;
    const size_t scanned =
        scanBlocks(haystack + from, starts - from, needle, length, [&](size_t at, std::uint32_t mask) {
            hit = checkCandidates(haystack + from, at, mask, needle, length);
            return hit != nullptr;
        });
    if (hit) {
        return hit;
    }
    const char first = needle[0];
    const char last = needle[length - 1];
    for (size_t at = from + scanned; at < starts; ++at) {
        if (haystack[at] == first && haystack[at + length - 1] == last &&
            std::memcmp(haystack + at + 1, needle + 1, length - 2) == 0) {
            return haystack + at;
        }
    }
    return nullptr;
}

} // namespace

// The first occurrence of `needle` in `haystack`, or null. The needle's
// rarest byte is looked for with memchr, the library's fastest scan, and
// each place it occurs compared in full. Where that byte turns out common
// enough to stop memchr every few bytes, two bytes are compared at many
// starts at once instead (glibc's memmem is slower than either here).
const char* find(const char* haystack, size_t size, const char* needle, size_t length)
{
    if (length == 0) {
        return haystack;
    }
    if (length > size) {
        return nullptr;
    }
    if (length == 1) {
        return static_cast<const char*>(std::memchr(haystack, needle[0], size));
    }
    const size_t starts = size - length + 1;
    size_t rare = 0;
    for (size_t i = 1; i < length; ++i) {
        if (commonness(needle[i]) < commonness(needle[rare])) {
            rare = i;
        }
    }
    constexpr size_t allowedMisses = 4;
    constexpr size_t bytesPerMiss = 256;
    size_t misses = 0;
    for (size_t at = 0; at < starts;) {
        const auto* found =
            static_cast<const char*>(std::memchr(haystack + at + rare, needle[rare], starts - at));
        if (!found) {
            return nullptr;
        }
        const auto candidate = static_cast<size_t>(found - haystack) - rare;
        if (std::memcmp(haystack + candidate, needle, length) == 0) {
            return haystack + candidate;
        }
        at = candidate + 1;
        if (++misses > allowedMisses && misses * bytesPerMiss > at) {
            return findInBlocks(haystack, at, starts, needle, length);
        }
    }
    return nullptr;
}

void findAll(QByteArrayView haystack, QByteArrayView needle, std::vector<qsizetype>& offsets)
{
    const char* bytes = haystack.data();
    const auto size = static_cast<size_t>(haystack.size());
    const auto length = static_cast<size_t>(needle.size());
    if (length == 0 || length > size) {
        return;
    }
    const size_t starts = size - length + 1;
    // The bytes between the first and the last, compared in place: a call
    // to memcmp per candidate would cost more than a short needle's bytes.
    const auto middleMatches = [&](size_t at) {
        for (size_t i = 1; i + 1 < length; ++i) {
            if (bytes[at + i] != needle[i]) {
                return false;
            }
        }
        return true;
    };
    const size_t scanned =
        scanBlocks(bytes, starts, needle.data(), length, [&](size_t at, std::uint32_t mask) {
            for (; mask != 0; mask &= mask - 1) {
                const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
                if (middleMatches(candidate)) {
                    offsets.push_back(static_cast<qsizetype>(candidate));
                }
            }
            return false;
        });
    for (size_t at = scanned; at < starts; ++at) {
        if (bytes[at] == needle[0] && bytes[at + length - 1] == needle[length - 1] && middleMatches(at)) {
            offsets.push_back(static_cast<qsizetype>(at));
        }
    }
}

bool contains(QByteArrayView haystack, QByteArrayView needle)
{
    return find(haystack.data(), static_cast<size_t>(haystack.size()), needle.data(),
                static_cast<size_t>(needle.size())) != nullptr;
}

} // namespace jg::ByteSearch
