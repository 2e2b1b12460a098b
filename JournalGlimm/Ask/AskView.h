#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Ask/AskTurn.h"
#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace jg {

class AppModel;
class AskController;
class AskEmptyState;
class AskNoKeyCard;
class AskTurnView;
class DynamicColor;
class TokenLabel;

// The Ask sheet's content: a header with the title, Clear and Done; the
// conversation on a paper card (the key notice while no assistant can
// answer, then the suggestions of an empty conversation or the turns); and
// the question field with its send button. It renders from the model's one
// AskController and keeps no conversation of its own, so closing and
// reopening the sheet shows the same turns and draft.
class AskView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{620, 520};
    static constexpr QSize preferredSheetSize{720, 640};
    static constexpr QMargins margins{20, 18, 20, 16};
    static constexpr int spacing = 12;
    static constexpr double cardRadius = 14;
    // The conversation's column and the input bar are never wider than this.
    static constexpr int columnWidth = 736;
    static constexpr QMargins columnMargins{28, 24, 28, 24};
    static constexpr int columnSpacing = 22;
    static constexpr QMargins inputMargins{14, 9, 14, 9};
    static constexpr int inputSpacing = 10;
    static constexpr double inputRadius = 12;
    static constexpr double focusedBorderOpacity = 0.45;
    static constexpr double fieldSize = 15;
    static constexpr int fieldInset = 3;
    static constexpr int fieldMaximumLines = 4;
    static constexpr double sendSize = 22;
    static constexpr double sendDisabledOpacity = 0.5;
    static constexpr int focusDelayMilliseconds = 80;
    static constexpr int scrollMilliseconds = 250;

    explicit AskView(AppModel& model, QWidget* parent = nullptr);
    ~AskView() override;

    // The three suggested questions for a journal of `entries`: two fixed
    // ones and one about its most used tag (a fixed one without tags).
    static QStringList suggestions(const QList<Entry>& entries);
    // The conversation's card.
    static PaperCard::Look cardLook();

    // Re-reads the controller and the entries.
    void refresh();

    // What is shown now, for tests; absent parts are null.
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* doneButton() const { return m_done; }
    QPlainTextEdit* field() const { return m_field; }
    QAbstractButton* sendButton() const { return m_send; }
    QScrollArea* conversation() const { return m_scroll; }
    // Where the conversation's card is painted, in the view.
    QRect cardArea() const;
    AskNoKeyCard* noKeyCard() const;
    AskEmptyState* emptyState() const;
    QList<AskTurnView*> turnViews() const;
    // The conversation's parts from the top.
    QList<QWidget*> conversationItems() const;
    // The input bar's border as painted now: its colour and opacity.
    struct Border {
        const DynamicColor* color = nullptr;
        double opacity = 1;

        bool operator==(const Border&) const = default;
    };
    Border inputBorder() const;
    // Lines the question field shows now (1 to 4).
    int fieldLines() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeConversation();
    QWidget* makeInputBar();
    void refreshHeader();
    void refreshConversation();
    void refreshInput();
    void refreshColors();
    void placeConversationItems();
    void syncTurnViews();
    void turnsChanged();
    void followEnd();
    void scrollToEnd();
    void focusField();
    void focusHarmlessly();
    void openSettings();
    bool isBusy() const;
    bool draftIsBlank() const;

    AppModel& m_model;
    AskController& m_controller;
    SheetWindowKeeper m_keeper{minimumSheetSize, preferredSheetSize};
    QList<AskTurn> m_shownTurns;
    bool m_shown = false;
    // Set when the turns change, so the conversation keeps its end in view
    // while the new parts settle; the user's own scrolling ends it.
    bool m_followingEnd = false;

    QPushButton* m_clear = nullptr;
    QPushButton* m_done = nullptr;
    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_endMarker = nullptr;
    QPointer<AskNoKeyCard> m_noKeyCard;
    QPointer<AskEmptyState> m_emptyState;
    QStringList m_shownSuggestions;
    QList<QPair<QUuid, QPointer<AskTurnView>>> m_turnViews;
    QVariantAnimation* m_scrolling = nullptr;
    QWidget* m_inputBar = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QAbstractButton* m_send = nullptr;
};

} // namespace jg
