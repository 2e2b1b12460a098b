#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg::test {

// The private gnome-keyring that scripts/with-keyring starts, reached with
// libsecret directly, so a fault of a store under test is never mistaken for
// a fault of the keyring. Outside that wrapper tests skip: the user's own
// keyring is never touched.
namespace PrivateKeyring {

// Why the private keyring cannot be used, or empty when it can.
QString unavailableReason();

// One item as another tool would see it.
struct RawItem {
    QByteArray value;
    QString label;
};

// Every item with these service and account attributes.
QList<RawItem> items(const QString& service, const QString& account);
// Stores an item as another tool would, value as given, label "raw test item".
void store(const QString& service, const QString& account, const QByteArray& value);
// Deletes every item with these attributes.
void clear(const QString& service, const QString& account);
// Locks the default collection, as the desktop does when the screen locks.
void lockDefaultCollection();

} // namespace PrivateKeyring

// The fixture of tests that use the private keyring: each test is skipped
// outside scripts/with-keyring, and starts without any item of the given
// services and accounts, whatever ran before it.
class PrivateKeyringTest : public ::testing::Test {
protected:
    PrivateKeyringTest(QStringList services, QStringList accounts);
    void SetUp() override;

private:
    QStringList m_services;
    QStringList m_accounts;
};

} // namespace jg::test
