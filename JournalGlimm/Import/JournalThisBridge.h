#pragma once

#include <optional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMimeData;

namespace jg {

class JournalThisController;

// What the desktop calls: the link handler and the two "journal this"
// requests, text and audio files. Reaches the controller only weakly, so a
// request that comes when the controller is gone does nothing.
class JournalThisBridge final : public QObject {
    Q_OBJECT

public:
    explicit JournalThisBridge(JournalThisController* controller);

    // A link as the desktop handed it over.
    void handleLink(const QString& link);
    // The text service: the plain text of `data`. The sentence to show when
    // the request is refused, else none (the work follows later).
    std::optional<QString> journalThisText(const QMimeData& data);
    // The recording service: the local files among the URLs of `data`, of
    // which the audio files are imported in order.
    std::optional<QString> journalThisRecording(const QMimeData& data);

    // Why a text cannot be journalled, as the user reads it; none when it can.
    static std::optional<QString> textRefusal(const QString& text);
    // The refusal of a text over the limit, which it names.
    static QString tooLongRefusal();
    // The audio files among `files`, in order.
    static QStringList audioFiles(const QStringList& files);
    static QString noAudioRefusal();

private:
    QPointer<JournalThisController> m_controller;
};

} // namespace jg
