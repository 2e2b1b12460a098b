#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace jg {

// One release the update feed lists: its version, where its package is, the
// package's exact length and the Ed25519 signature of the package's bytes.
struct UpdateItem {
    QString version;
    QUrl packageURL;
    qint64 length = 0;
    QByteArray signature;
};

} // namespace jg
