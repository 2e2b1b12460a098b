#pragma once

#include "Platform/Updates/UpdateItem.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

namespace jg {

// The update feed: an XML document
//   <updates><item><version>1.2.0</version><url>https://…</url>
//   <length>123</length><signature>base64</signature></item>…</updates>
// read with strict limits, since it comes from the network.
namespace UpdateFeed {

// A feed larger than this is refused before it is read.
constexpr qint64 maximumFeedBytes = qint64(1) << 20;
// No package of this application comes near this; a larger length is absurd.
constexpr qint64 maximumPackageBytes = qint64(2) << 30;

// Every item of the feed. Throws UpdateError when the document is not XML,
// declares a document type, or an item lacks a field or has an unreadable
// version, an impossible length, an address that is neither https nor on
// this machine, or a signature that is not 64 bytes of base64.
QList<UpdateItem> parse(const QByteArray& document);

// A version of one to four dot-separated numbers below one million; none
// for anything else.
std::optional<QList<int>> parseVersion(const QString& version);

// Negative, zero or positive as `a` is older, the same as or newer than `b`
// (missing trailing parts count as zero). Both must be readable versions.
int compareVersions(const QString& a, const QString& b);

// The newest item that is newer than `currentVersion`, if any.
std::optional<UpdateItem> newerThan(const QList<UpdateItem>& items, const QString& currentVersion);

} // namespace UpdateFeed

} // namespace jg
