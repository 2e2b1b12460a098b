/*
 * Checks how the computer's name is chosen: the pretty host name from the bus if it is not blank,
 * else the machine's host name, else the word Computer. The fixture tests put a fake service on
 * the bus or leave it out, and read the name through ComputerName's bus calls. The last test
 * passes both candidates straight to choose and needs no bus.
 */
#include "Platform/Host/ComputerName.h"

#include "support/FakeBusService.h"

#include <gtest/gtest.h>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSysInfo>

namespace jg {

namespace {

using namespace std::chrono_literals;

// systemd-hostnamed's properties as seen on the bus: only Get of
// PrettyHostname is answered.
class FakeHostnamed final : public QDBusVirtualObject {
public:
    explicit FakeHostnamed(QString prettyName) : m_prettyName(std::move(prettyName)) {}

    // The empty answer offers no interface description; calls still arrive in handleMessage.
    QString introspect(const QString&) const override { return {}; }

    // Returns true for refused calls too, since a reply has been sent and Qt must not add an error
    // of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The argument count is tested before the arguments are read, so at(0) and at(1) are in
        // range when they are reached.
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") ||
            message.member() != QStringLiteral("Get") || message.arguments().size() != 2 ||
            message.arguments().at(0).toString() != QString::fromLatin1(ComputerName::service) ||
            message.arguments().at(1).toString() != QStringLiteral("PrettyHostname")) {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such")));
            return true;
        }
        // Properties.Get answers with a variant, so the string is wrapped in QDBusVariant; a bare
        // string would give the reply another signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_prettyName))));
        return true;
    }

private:
    QString m_prettyName;
};

// The name a machine without a pretty name gets.
QString machineFallback()
{
    // Goes through choose, so the expected value gets the same trimming and last resort as the
    // real one on whatever machine runs the test.
    return ComputerName::choose(std::nullopt, QSysInfo::machineHostName());
}

// Each test puts its own hostnamed on a private session bus
// (scripts/with-session-bus) and asks that bus instead of the system bus.
class ComputerNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
    }

    void startHostnamed(const QString& prettyName)
    {
        m_hostnamed = std::make_unique<test::FakeBusService>(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(ComputerName::service),
            QString::fromLatin1(ComputerName::path), new FakeHostnamed(prettyName));
        ASSERT_TRUE(m_hostnamed->setUpError().isEmpty()) << m_hostnamed->setUpError().toStdString();
    }

    // Null until startHostnamed runs, which lets a test ask the bus before the service exists; the
    // service then stays until the fixture is destroyed.
    std::unique_ptr<test::FakeBusService> m_hostnamed;
};

TEST_F(ComputerNameTest, ThePrettyHostnameIsTheNameTrimmed)
{
    startHostnamed(QStringLiteral("  Ana’s Laptop \n"));
    // The outer spaces and the newline are cut, while the space inside the name stays.
    EXPECT_EQ(ComputerName::current(QDBusConnection::sessionBus(), 5s), QStringLiteral("Ana’s Laptop"));
}

TEST_F(ComputerNameTest, ABlankPrettyNameOrNoServiceFallsBackToTheMachinesName)
{
    // These two checks must come before startHostnamed, as they cover the missing service. A name
    // of three spaces then has to give the same results.
    EXPECT_EQ(ComputerName::prettyHostname(QDBusConnection::sessionBus(), 5s), std::nullopt);
    EXPECT_EQ(ComputerName::current(QDBusConnection::sessionBus(), 5s), machineFallback());
    startHostnamed(QStringLiteral("   "));
    EXPECT_EQ(ComputerName::prettyHostname(QDBusConnection::sessionBus(), 5s), std::nullopt);
    EXPECT_EQ(ComputerName::current(QDBusConnection::sessionBus(), 5s), machineFallback());
}

TEST(ComputerNameChoiceTest, TakesThePrettyNameThenTheHostNameThenComputer)
{
    EXPECT_EQ(ComputerName::choose(QStringLiteral(" Ana "), QStringLiteral("ana-pc")), "Ana");
    // A pretty name of only a space and a tab counts as none, and the host name is trimmed as
    // well, so " ana-pc " gives "ana-pc".
    EXPECT_EQ(ComputerName::choose(QStringLiteral(" \t"), QStringLiteral(" ana-pc ")), "ana-pc");
    EXPECT_EQ(ComputerName::choose(std::nullopt, QStringLiteral("ana-pc")), "ana-pc");
    EXPECT_EQ(ComputerName::choose(std::nullopt, QStringLiteral(" ")), "Computer");
}

} // namespace

} // namespace jg
