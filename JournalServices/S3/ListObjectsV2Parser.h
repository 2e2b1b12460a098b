#pragma once

#include "JournalServices/S3/ListObjectsV2Page.h"

#include <QByteArray>

namespace jg {

// Reads the XML body of a ListObjectsV2 answer. Elements are matched by local
// name, so the S3 namespace on the root (or a prefix) does not matter; nothing
// outside the fields of a page has any effect.
namespace ListObjectsV2Parser {

// Throws JournalError::invalidResponse("Unreadable bucket listing") for an
// empty, malformed or truncated body, for a document that is no bucket
// listing (an S3 error document answered with status 200), and for one that
// declares entities. Bad field values never fail: an unreadable size is 0, an
// unreadable time and an empty entity tag are absent, and an object without a
// key is dropped.
ListObjectsV2Page parse(const QByteArray& body);

} // namespace ListObjectsV2Parser

} // namespace jg
