#include "JournalServices/Http/HostAddress.h"

#include "JournalServices/Http/HTTPMessage.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUrl>

namespace jg {

namespace {

// What the program decided with Qt Network's reading before it had its own.
bool qtCallsLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Forms Qt's number reader tolerates inside a part and this reading does
// not: signs, blanks, "0b" binary and "0x" inside IPv6 groups. None is a
// form any URL of ours or of a peer carries.
bool hasToleratedNoise(const QString& host)
{
    return host.contains(u'+') || host.contains(u'-') || host.contains(u' ') || host.contains(u'\t') ||
           host.contains(u'b') || host.contains(u'B') ||
           (host.contains(u':') && host.contains(u'x', Qt::CaseInsensitive));
}

} // namespace

TEST(HostAddressTest, OnlyThisMachinesNamesAndAddressesAreLoopback)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"127.1", true},
        {"2130706433", true},
        {"127.256", true},
        {"0x7f.1", true},
        {"0177.0.0.1", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::0:1", true},
        {"::1%lo", true},
        {"::ffff:127.0.0.1", true},
        {"::FFFF:7f00:1", true},
        {"0:0:0:0:0:ffff:127.9.9.9", true},
        // Not this machine.
        {"localhost.", false},
        {"localhost.example.com", false},
        {"127.0.0.1.example.com", false},
        {"128.0.0.1", false},
        {"0.0.0.0", false},
        {"10.0.0.1", false},
        {"::", false},
        {"::2", false},
        {"1::", false},
        {"fe80::1%lo", false},
        // The IPv4-compatible form is not a mapped address.
        {"::127.0.0.1", false},
        {"::ffff:8.8.8.8", false},
        {"::ffff:0:127.0.0.1", false},
        // Not an address at all.
        {"", false},
        {"127.16777216", false},
        {"127.0.0.256", false},
        {"127.0.0.1.", false},
        {"127..1", false},
        {"08.0.0.1", false},
        {"4294967296", false},
        {"::ffff:127.1", false},
        {"::ffff:127.0.0.01", false},
        {":::1", false},
        {"::1::", false},
        {"0:0:0:0:0:0:0:0:1", false},
        {"::00001", false},
        {"[::1]", false},
        {"\xef\xbc\x91\x32\x37.0.0.1", false}, // a full-width digit
        // Forms a resolver reads otherwise: never taken for this machine.
        {"+127.0.0.1", false},
        {"127. 0.0.1", false},
        {"127.0b0.1", false},
        {"::0x1", false},
    };
    for (const auto& c : cases) {
        const QString host = QString::fromUtf8(c.host);
        EXPECT_EQ(HostAddress::isLoopback(host), c.loopback) << c.host;
        if (c.loopback) {
            EXPECT_TRUE(qtCallsLoopback(host)) << c.host;
        }
    }
}

TEST(HostAddressTest, URLsAreLoopbackByTheirHostOnly)
{
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://localhost:8080/v1", true},
        {"http://127.0.0.1:1/", true},
        {"http://[::1]:9000/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://user@127.0.0.1/", true},
        {"http://127.0.0.1.nip.io/", false},
        {"http://example.com/127.0.0.1", false},
        {"https://api.example.com/?host=localhost", false},
        {"http://[::2]/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLoopbackURL(QUrl(QString::fromLatin1(c.url))), c.loopback) << c.url;
    }
}

// Random spellings around real addresses: never loopback where Qt said it
// was not, and the same answer wherever the text holds none of the noise
// Qt's reader tolerated.
TEST(HostAddressTest, NoSpellingIsLoopbackThatQtNetworkDidNotCallLoopback)
{
    const QStringList seeds{QStringLiteral("127.0.0.1"),
                            QStringLiteral("::1"),
                            QStringLiteral("::ffff:127.0.0.1"),
                            QStringLiteral("0x7f.1"),
                            QStringLiteral("0:0:0:0:0:ffff:7f00:1"),
                            QStringLiteral("::1%lo"),
                            QStringLiteral("2130706433")};
    const QString alphabet = QStringLiteral("0123456789abcdefxX.:%f17 +");
    QRandomGenerator random(150);
    for (int i = 0; i < 200000; ++i) {
        QString host = seeds[random.bounded(int(seeds.size()))];
        for (int edit = random.bounded(1, 4); edit > 0; --edit) {
            const int at = random.bounded(int(host.size()) + 1);
            const QChar c = alphabet[random.bounded(int(alphabet.size()))];
            switch (random.bounded(3)) {
            case 0:
                host.insert(at, c);
                break;
            case 1:
                host.remove(at, 1);
                break;
            default:
                if (at < host.size()) {
                    host[at] = c;
                }
            }
        }
        const bool ours = HostAddress::isLoopback(host);
        const bool qt = qtCallsLoopback(host);
        if (ours) {
            ASSERT_TRUE(qt) << host.toStdString();
        } else if (!hasToleratedNoise(host)) {
            ASSERT_FALSE(qt) << host.toStdString();
        }
    }
}

} // namespace jg
