#pragma once

#include "JournalGlimm/Ask/AskTurn.h"
#include "JournalGlimm/Style/InlineMarkdown.h"

#include <functional>
#include <optional>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QTextBrowser;
class QVBoxLayout;

namespace jg {

class AppModel;
class AskCitationChip;
class AskThinking;

// One turn of the Ask conversation: the question as a bubble at the trailing
// side, and below it the thinking row, the answer with its citation chips,
// or the error with a retry button. It reads its turn anew on every
// refresh() and reports clicks through the two callbacks.
class AskTurnView : public QWidget {
    Q_OBJECT

public:
    // The turn as it is now; none once it is gone.
    using TurnSource = std::function<std::optional<AskTurn>()>;
    using OpenEntry = std::function<void(const QString& entryID)>;

    static constexpr int spacing = 12;
    static constexpr int answerSpacing = 10;
    static constexpr int chipSpacing = 6;
    // Kept free beside the question bubble.
    static constexpr int bubbleInset = 90;
    static constexpr double bubbleRadius = 14;
    static constexpr double bubbleOpacity = 0.1;
    static constexpr int bubblePaddingX = 13;
    static constexpr int bubblePaddingY = 8;
    static constexpr double questionSize = 13.5;
    static constexpr double answerSize = 15.5;
    static constexpr double answerLineSpacing = 5;
    static constexpr double calloutSize = 12;

    // How far a citation marker is raised above the baseline, in pixels.
    static constexpr double markerRaise = 3;
    static constexpr double markerSize = 11.5;

    AskTurnView(AppModel& model, TurnSource turn, OpenEntry onOpen, std::function<void()> onRetry,
                QWidget* parent = nullptr);

    // Re-reads the turn; the part below the question is built again only
    // when the turn changed, so the companion's writing is not restarted.
    void refresh();

    // An answer as it is shown: its inline Markdown applied (links only to
    // http and https), then every citation marker ("[1]", "[1, 2]") set small,
    // semibold and raised in the accent text colour. Markers are found in
    // the parsed characters, so one inside bold text is styled too and no
    // Markdown markup is ever shown.
    static InlineMarkdown::Text styled(const QString& text, bool dark);
    // The format laid over each marker.
    static QTextCharFormat markerFormat(bool dark);

    // The sources the chips show: for each cited id in order, the first
    // source with that id; ids without a source are left out.
    static QList<AskSource> citedSources(const AskTurn& turn);

    // What is shown now, for tests; absent parts are null.
    QLabel* question() const { return m_question; }
    AskThinking* thinking() const;
    QTextBrowser* answerText() const;
    QList<AskCitationChip*> chips() const;
    QLabel* lookedThrough() const;
    QLabel* errorText() const;
    QAbstractButton* retryButton() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeAnswer(const AskTurn& turn, const AskAnswer& answer);
    QWidget* makeError(const QString& error);
    void showTurn(const std::optional<AskTurn>& turn);
    void rebuildBody(const std::optional<AskTurn>& turn);

    AppModel& m_model;
    TurnSource m_turn;
    OpenEntry m_onOpen;
    std::function<void()> m_onRetry;
    std::optional<AskTurn> m_shown;
    QVBoxLayout* m_column;
    QLabel* m_question;
    QPointer<QWidget> m_body;
    QPointer<AskThinking> m_thinking;
    QPointer<QTextBrowser> m_answerText;
    QPointer<QWidget> m_chips;
    QPointer<QLabel> m_lookedThrough;
    QPointer<QLabel> m_errorText;
    QPointer<QAbstractButton> m_retry;
};

} // namespace jg
