/*
 * Turns what the desktop hands over into calls on the controller. A link is passed on unparsed,
 * while text and files are checked here first, so a request that cannot work is answered at once
 * with a sentence to show. An empty answer means only that nothing was refused: the controller
 * queues the request and the outcome comes later.
 */
#include "JournalGlimm/Import/JournalThisBridge.h"

#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Import/JournalThisRoute.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QMimeData>
#include <QUrl>

namespace jg {

// The controller is the QObject parent too and deletes the bridge with itself.
JournalThisBridge::JournalThisBridge(JournalThisController* controller)
    : QObject(controller), m_controller(controller)
{
}

void JournalThisBridge::handleLink(const QString& link)
{
    if (link.isEmpty()) {
        log(QStringLiteral("journal-this: GURL event without a usable URL"));
        return;
    }
    if (m_controller) {
        m_controller->receive(link);
    }
}

std::optional<QString> JournalThisBridge::textRefusal(const QString& text)
{
    if (TextUnits::isBlank(text)) {
        return L10n::string(QStringLiteral("There is no text to journal."));
    }
    if (JournalThisRoute::isTextTooLong(text)) {
        return tooLongRefusal();
    }
    return std::nullopt;
}

QString JournalThisBridge::tooLongRefusal()
{
    return L10n::format(QStringLiteral("That text is too long for one entry: the limit is %@ characters."),
                        L10n::locale().toString(qint64(JournalThisRoute::maximumTextCharacters)));
}

QStringList JournalThisBridge::audioFiles(const QStringList& files)
{
    QStringList audio;
    for (const QString& file : files) {
        if (JournalThisController::isAudio(file)) {
            audio.append(file);
        }
    }
    return audio;
}

QString JournalThisBridge::noAudioRefusal()
{
    return L10n::string(QStringLiteral("Choose an audio file to journal."));
}

std::optional<QString> JournalThisBridge::journalThisText(const QMimeData& data)
{
    // Filtering comes before the check, so blankness and length are judged on the text that is
    // passed on; dropped control characters do not count towards the limit.
    const QString text = JournalThisController::inboundText(data.hasText() ? data.text() : QString());
    if (std::optional<QString> refusal = textRefusal(text)) {
        return refusal;
    }
    log(QStringLiteral("journal-this: service text (%1 characters)").arg(TextUnits::characterCount(text)));
    if (m_controller) {
        m_controller->receiveText(text);
    }
    return std::nullopt;
}

std::optional<QString> JournalThisBridge::journalThisRecording(const QMimeData& data)
{
    QStringList files;
    // Other URLs are skipped without refusing the request: one web address among two local audio
    // files still leaves two to import. Only when no audio file is left does the caller get a
    // refusal.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            files.append(url.toLocalFile());
        }
    }
    const QStringList audio = audioFiles(files);
    if (audio.isEmpty()) {
        return noAudioRefusal();
    }
    log(QStringLiteral("journal-this: service recording (%1 file(s))").arg(audio.size()));
    if (m_controller) {
        m_controller->receiveRecordings(audio);
    }
    return std::nullopt;
}

} // namespace jg
