/*
 * Provides the fixed help, privacy and terms links, the build label, and a mailto: link with a
 * prepared message. supportMail() puts the version, build and system line under a set of
 * questions, encodes subject and body separately, and falls back to the bare address if the result
 * is not a valid URL.
 */
#include "JournalGlimm/Diagnostics/HelpLinks.h"

#include "JournalCore/Support/PercentEncoding.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsText.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QFileInfo>
#include <QStringList>

namespace jg {

namespace {

// Letters, marks and digits of any script are kept as they are; the rest
// (besides "-._~") is percent-encoded as UTF-8.
QString encoded(const QString& text)
{
    QString result;
    // Working on whole code points keeps a character outside the basic plane, which takes two
    // QChars, in one piece; its halves could not be encoded on their own.
    const auto codePoints = text.toUcs4();
    for (const char32_t codePoint : codePoints) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint)) {
            result += character;
            continue;
        }
        // A space becomes "%20" and "&" becomes "%26". A bare "&" in the text would end the body
        // and start another mail field. A character that cannot be encoded is dropped.
        result += PercentEncoding::encoded(character, {}).value_or(QString());
    }
    return result;
}

} // namespace

QUrl HelpLinks::help()
{
    static const QUrl url(helpPage);
    return url;
}

QUrl HelpLinks::privacy()
{
    static const QUrl url(privacyPage);
    return url;
}

QUrl HelpLinks::terms()
{
    static const QUrl url(termsPage);
    return url;
}

QString HelpLinks::build()
{
#ifdef JG_BUILD_NUMBER
    const QString number = QStringLiteral(JG_BUILD_NUMBER);
    // A build number defined as an empty string counts as not set and gives "dev" too.
    if (!number.isEmpty())
        return number;
#endif
    return QStringLiteral("dev");
}

QUrl HelpLinks::supportMail(const std::optional<QString>& diagnosticsFile,
                            const std::optional<QString>& systemText)
{
    const QString version = AccountController::appVersion();
    const QString subject = L10n::format("Journal Glimm %@ support", version);
    // The system is queried only when no text is passed; an empty text that is passed is used as
    // it is.
    const QString system = systemText ? *systemText : SystemFacts::current().system();
    QString last;
    if (diagnosticsFile) {
        const QFileInfo file(*diagnosticsFile);
        // The name and the folder go in separately, so the sentence can show the folder in its
        // described form instead of as a raw path.
        last = L10n::format("Diagnostics: please attach “%@” from %@ (mail apps cannot attach it for you).",
                            file.fileName(), DiagnosticsController::folderDescription(file.absolutePath()));
    } else {
        last = L10n::string("Tip: Help ▸ Export Diagnostics… saves a zip with the app's log (never your "
                            "entries or audio). Attach it to this email.");
    }
    const QStringList lines{
        L10n::string("Hi Journal Glimm support,"),
        QString(),
        L10n::string("What happened:"),
        QString(),
        QString(),
        L10n::string("What did you expect instead:"),
        QString(),
        QString(),
        L10n::string("Does it happen every time? Since when?"),
        QString(),
        QString(),
        QStringLiteral("—"),
        QStringLiteral("Journal Glimm ") + version + QStringLiteral(" (") + build() + QStringLiteral(") · ") +
            system,
        last,
    };
    // Only the two values are encoded. The "?subject=" and "&body=" around them must stay literal,
    // or the mail program could not tell the fields apart.
    const QString text = QStringLiteral("mailto:") + supportAddress + QStringLiteral("?subject=") +
                         encoded(subject) + QStringLiteral("&body=") + encoded(lines.join(u'\n'));
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        return url;
    return QUrl(QStringLiteral("mailto:") + supportAddress);
}

} // namespace jg
