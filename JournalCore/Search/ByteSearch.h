#pragma once

#include <cstddef>
#include <QByteArrayView>
#include <vector>

namespace jg {

// Plain substring search over bytes, the inner loop of every text search:
// folded texts are UTF-8, so a folded token is found by its bytes. Tuned for
// short needles in long texts, where glibc's memmem is slow.
namespace ByteSearch {

// The first occurrence of `needle` in `haystack`, or null; an empty needle
// occurs at the start.
const char* find(const char* haystack, size_t size, const char* needle, size_t length);

// Every occurrence of `needle` (not empty) in `haystack`, overlapping ones
// included, appended to `offsets` in order. One pass over the haystack: a
// common word, found every few dozen bytes, costs no search per occurrence.
void findAll(QByteArrayView haystack, QByteArrayView needle, std::vector<qsizetype>& offsets);

bool contains(QByteArrayView haystack, QByteArrayView needle);

} // namespace ByteSearch

} // namespace jg
