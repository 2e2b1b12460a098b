#pragma once

#include <iosfwd>
#include <QByteArray>
#include <QString>

namespace jg {

// The account's journal key as the service hands it out.
struct CloudJournalKey {
    QString keyID;
    // The number every file sealed with this key carries.
    quint32 keyVersion = 0;
    // The 32 key bytes.
    QByteArray key;
    // The encryption level to seal with.
    quint8 level = 1;

    QByteArray keyBase64() const;
    // The form printed and logged: the key bytes never appear in it.
    QString description() const;

    bool operator==(const CloudJournalKey&) const = default;
};

// Test printers and loggers print the redacted form too.
void PrintTo(const CloudJournalKey& key, std::ostream* out);

} // namespace jg
