#pragma once

#include "JournalGlimm/Account/AccountNotice.h"
#include "JournalGlimm/Home/HomeContext.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <QTimeZone>
#include <QWidget>

namespace jg {

class DynamicColor;
class HomeNoticeCard;
class RecoveryNotices;

// The cards at the foot of the home page, each about one condition that
// needs a decision, with the one or two actions that resolve it, in seven
// slots of a fixed order: a draft left from an earlier run, the missing
// sign-in or key, a recording stopped at its length limit, the missing
// microphone, a failed recording, recordings that could not be recovered,
// and a library folder that did not open. The conditions all live in the
// model; the cards only show them and call its operations. Whether any card
// shows also decides whether the home page shows its first-run welcome.
class HomeNotices : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int topInset = 6;
    // A draft saved later than this long ago reads as this old.
    static constexpr double draftAgeFloorSeconds = 60;

    // Which account notice applies.
    using Account = AccountNotice::Kind;

    enum class Slot { draft, account, recordingNotice, microphone, recordingError, unrecoverable, library };

    // One card as the table gives it.
    struct Notice {
        Slot slot = Slot::draft;
        QString systemImage;
        QString message;
        // Palette::accent() or Palette::record().
        const DynamicColor* tint = nullptr;
        std::optional<QString> buttonTitle;
        std::optional<QString> secondaryTitle;
        // For the account slot: which notice it is.
        std::optional<Account> account;

        bool operator==(const Notice&) const = default;
    };

    // The account notice for the model's state, by AccountNotice's rule.
    // Reads no view state, so any code holding the home context may ask.
    static std::optional<Account> account(const HomeContext& home);

    // Each notice's own rule at `now`; none while it does not show.
    static std::optional<QString> draftNotice(const HomeContext& home, const QDateTime& now);
    static std::optional<Account> accountNotice(const HomeContext& home, const QDateTime& now);
    static std::optional<QString> unrecoverableNotice(const HomeContext& home,
                                                      const RecoveryNotices& recovery);
    // The seven slots' cards in order, only those that show.
    static QList<Notice> notices(const HomeContext& home, const RecoveryNotices& recovery,
                                 const QDateTime& now);

    // How long ago a draft was saved, "yesterday" or "3 days ago" in the
    // language of `localeId`: the largest calendar unit that has passed, a
    // named day, week, month or year where the language has one. Never less
    // than a minute, also for a time in the future.
    static QString draftAge(const QDateTime& savedAt, const QDateTime& now, const QString& localeId,
                            const QTimeZone& timeZone = QTimeZone::systemTimeZone());
    // "A recording couldn't be recovered." or "%d recordings couldn't be recovered."
    static QString unrecoverableText(qsizetype count);
    // The library card's message: its own sentence, one space and the error.
    static QString libraryText(const QString& error);

    // The draft's card opens and clears the composer, which lives in the
    // main window's sheet, through the context's composer operations.
    explicit HomeNotices(const HomeContext& home, QWidget* parent = nullptr);

    // The cards shown, top to bottom.
    const QList<Notice>& shown() const { return m_shown; }
    bool showsAnyNotice() const { return !m_shown.isEmpty(); }
    // The card of a slot while it shows; null otherwise.
    HomeNoticeCard* card(Slot slot) const;

    // Reads the model now, instead of at the next turn of the event loop.
    void refresh();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The set of cards changed (not only a text).
    void shownChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void actOn(const Notice& notice, bool secondary);
    // The cards stacked from the top, centred, each as tall as its width needs.
    void place();
    HomeNoticeCard* cardFor(const Notice& notice);

    HomeContext m_home;
    RecoveryNotices& m_recovery;
    QList<Notice> m_shown;
    QHash<int, HomeNoticeCard*> m_cards;
    // The newest entry when the cards were last drawn: "Open Entry" opens it.
    std::optional<QString> m_newestID;
    QTimer m_refresh;
};

} // namespace jg
