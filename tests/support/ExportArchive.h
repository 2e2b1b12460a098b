#pragma once

#include <QString>

namespace jg::test {

// Zips the folder `root` into a new archive at `zipPath`, its entries named
// relative to `root`'s parent (so "export/Journal.json"), as an export that
// a user zipped would be; links are stored as links.
QString zipFolder(const QString& root, const QString& zipPath);

} // namespace jg::test
