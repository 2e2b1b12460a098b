/*
 * Checks the support mail link, the short names given to folders and the default name of the
 * diagnostics archive. The link is built once without an archive and once with one, then read in
 * two forms: fully encoded, to see that nothing unescaped slips through, and decoded, to compare
 * the wording. The folder cases cover the places that get a short name and those that keep their
 * path. The expected texts are English, so the tests run on the English interface fixture.
 */
#include "JournalGlimm/Diagnostics/HelpLinks.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "support/EnglishInterface.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrlQuery>

namespace jg {

namespace {

class HelpLinksTest : public test::EnglishInterfaceTest {};

// The decoded body of a mailto link, and its raw (encoded) text.
QString decodedBody(const QUrl& url)
{
    // Cut while still encoded: an ampersand inside the body is "%26" at this point and cannot be
    // taken for a separator. Decoding comes last. A link without a body gives an empty string.
    const QString query = url.query(QUrl::FullyEncoded);
    const QString body = query.section(QStringLiteral("&body="), 1);
    return QUrl::fromPercentEncoding(body.toUtf8());
}

TEST_F(HelpLinksTest, SupportMailEncodesPunctuationAndKeepsLettersOfAnyScript)
{
    const QString system = QStringLiteral("Debian GNU/Linux 12 (kernel 6.1.0)");
    const QUrl plain = HelpLinks::supportMail(std::nullopt, system);
    ASSERT_TRUE(plain.isValid());
    EXPECT_EQ(plain.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(plain.path(), QStringLiteral("support@journalglimm.app"));
    const QString raw = plain.toString(QUrl::FullyEncoded);
    // Spaces, line feeds, "—", "·", "▸" and quotation marks never appear raw.
    for (const QString& character : {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("—"),
                                     QStringLiteral("·"), QStringLiteral("▸"), QStringLiteral("“")})
        EXPECT_FALSE(raw.contains(character)) << character.toStdString();
    // The UTF-8 bytes of "▸", percent-encoded: the sign is in the link and was not simply dropped
    // to pass the loop above.
    EXPECT_TRUE(raw.contains(QStringLiteral("%E2%96%B8")));
    const QString body = decodedBody(plain);
    EXPECT_TRUE(body.startsWith(QStringLiteral("Hi Journal Glimm support,\n\nWhat happened:\n\n\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("\n—\nJournal Glimm ") + AccountController::appVersion() +
                              QStringLiteral(" (") + HelpLinks::build() + QStringLiteral(") · ") + system +
                              u'\n'));
    EXPECT_TRUE(body.endsWith(QStringLiteral("Attach it to this email.")));
    // Takes the first pair of the query and what follows its equals sign, so the subject also has
    // to come before the body.
    const QString subject = QUrl::fromPercentEncoding(
        plain.query(QUrl::FullyEncoded).section(u'&', 0, 0).section(u'=', 1).toUtf8());
    EXPECT_EQ(subject, QStringLiteral("Journal Glimm ") + AccountController::appVersion() +
                           QStringLiteral(" support"));

    // The file is never created; the link needs its name and folder. Lying below the home folder,
    // it must appear as "~/Berkas", and the accents and the space test the encoding.
    const QString file = QDir::homePath() + QStringLiteral("/Berkas/Diagnosé ñ.zip");
    const QUrl withFile = HelpLinks::supportMail(file, system);
    ASSERT_TRUE(withFile.isValid());
    const QString fileRaw = withFile.toString(QUrl::FullyEncoded);
    // QUrl re-encodes on output; the text it was built from kept "é" and "ñ".
    EXPECT_TRUE(decodedBody(withFile).endsWith(QStringLiteral(
        "Diagnostics: please attach “Diagnosé ñ.zip” from ~/Berkas (mail apps cannot attach it for you).")));
    // Either spelling will do, since how far a pretty-decoded URL is decoded is up to QUrl.
    EXPECT_TRUE(withFile.toString(QUrl::PrettyDecoded).contains(QStringLiteral("Diagnos%C3%A9")) ||
                withFile.toString(QUrl::PrettyDecoded).contains(QStringLiteral("Diagnosé")));
    EXPECT_FALSE(fileRaw.contains(u' '));
}

TEST_F(HelpLinksTest, FolderDescriptionNamesTheDesktopTheHomeAndOtherPlaces)
{
    const QString home = QDir::homePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A system may have no desktop folder or use the home folder for it. In that case "your
    // Desktop" is not expected, and the home case below asks for "~".
    if (!desktop.isEmpty() && QDir::cleanPath(desktop) != home) {
        EXPECT_EQ(DiagnosticsController::folderDescription(desktop), QStringLiteral("your Desktop"));
    }
    // A trailing slash is dropped. The third case is a neighbour whose path merely begins with the
    // same letters: with the home /home/a, the folder /home/ax/Documents must keep its full path
    // and not become "~x/Documents".
    const struct {
        QString folder;
        QString expected;
    } cases[] = {
        {home + QStringLiteral("/Documents/"), QStringLiteral("~/Documents")},
        {home, QStringLiteral("~")},
        {home + QStringLiteral("x/Documents"), home + QStringLiteral("x/Documents")},
        {QStringLiteral("/media/disk"), QStringLiteral("/media/disk")},
        {QStringLiteral("/media/disk/"), QStringLiteral("/media/disk")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagnosticsController::folderDescription(c.folder), c.expected) << c.folder.toStdString();
}

TEST_F(HelpLinksTest, DefaultFileNameUsesTheLocalDate)
{
    // The date is passed in, so the expected name does not change with the day of the run.
    EXPECT_EQ(DiagnosticsController::defaultFileName(QDate(2026, 10, 25)),
              QStringLiteral("Journal Glimm diagnostics 2026-10-25.zip"));
}

} // namespace

} // namespace jg
