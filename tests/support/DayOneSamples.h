#pragma once

#include "support/ExportTree.h"

#include <QByteArray>
#include <QString>

namespace jg::test {

// A Day One export as the application writes it: Journal.json with photos/
// and audios/ beside it, and a second journal in a subfolder with its own
// photos. Its two found photos are real JPEGs and its two found recordings
// hold the bytes below, so an import of it can be checked to the byte.
class RealisticDayOneExport {
public:
    static const QByteArray recordingR1;
    static const QByteArray recordingR3;

    RealisticDayOneExport();

    ExportTree& tree() { return m_tree; }
    QString root() const { return m_tree.path(QStringLiteral("export")); }
    QString path(const char* relative) const { return root() + u'/' + QString::fromUtf8(relative); }

private:
    ExportTree m_tree;
};

} // namespace jg::test
