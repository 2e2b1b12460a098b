#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QByteArray>
#include <QJsonObject>

namespace jg::test {

// The entry reader the library used before it read the bytes itself: the
// general JSON reader builds a document, and the record's rules read its
// fields. Kept only to check the byte reader against: the two must accept
// the same files, give the same entries and fail with the same error.
namespace ReferenceEntryReader {
Entry read(const QByteArray& json);
Entry fromJson(const QJsonObject& object);
} // namespace ReferenceEntryReader

} // namespace jg::test
