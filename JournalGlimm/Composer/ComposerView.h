#pragma once

#include "JournalGlimm/Composer/ComposerActions.h"
#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"
#include "JournalGlimm/Mascot/GlimmView.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QDateTimeEdit;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace jg {

class AppSettings;
class ComposerEditor;
class ComposerState;
class EntryCard;
class ModelClock;
class ToggleSwitch;

// The sheet in which the user writes a typed entry: a paper card with the
// title "New entry", the date and time of the entry and the text editor,
// the companion in the card's corner, and under the card the word count, the
// "Tidy with AI" switch, Cancel and Save.
//
// The sheet keeps nothing of its own: the text, the date, the error and the
// discard question are the composer state's, and it closes only when the
// model stops showing the composer. Escape and the window's close button ask the model to
// cancel; Return outside the editor and Ctrl+Return anywhere save.
class ComposerView final : public QDialog {
    Q_OBJECT

public:
    static constexpr int maximumContentWidth = 776;
    static constexpr QMargins contentMargins{20, 20, 20, 16};
    static constexpr int contentSpacing = 12;
    static constexpr QMargins cardPadding{64, 24, 32, 20};
    static constexpr int headerSpacing = 8;
    static constexpr int editorGap = 18;
    // Room kept free beside the header for the companion.
    static constexpr int mascotHeaderInset = 40;
    static constexpr QSize mascotSize{64, 104};
    // From the card's top trailing corner: toward the leading side, and down.
    static constexpr QPoint mascotOffset{10, 6};
    static constexpr int footerSpacing = 12;
    static constexpr int footerInset = 4;
    static constexpr int counterSpacing = 16;
    static constexpr int footerLineSpacing = 3;
    static constexpr int focusDelayMilliseconds = 80;
    // The sheet's window: never below the minimum, starting at most at the
    // largest first size, and at its own size without a parent window.
    static constexpr QSize minimumSheetSize{560, 460};
    static constexpr QSize largestFirstSize{680, 560};
    static constexpr QSize firstSizeWithoutParent{620, 520};

    ComposerView(ComposerState& state, AppSettings& settings, ModelClock& clock, ComposerActions actions,
                 QWidget* parent = nullptr);
    ~ComposerView() override;

    // The companion's settings in the card's corner.
    static GlimmView::Inputs mascotInputs(GlimmCharacter character, DecorationLevel decoration);

    ComposerEditor* editor() const { return m_editor; }
    QDateTimeEdit* datePicker() const { return m_date; }
    QLabel* wordCount() const { return m_words; }
    ToggleSwitch* tidySwitch() const { return m_tidy; }
    QLabel* keyCaption() const { return m_keyCaption; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    // Null while no companion is drawn.
    GlimmView* mascot() const { return m_mascot; }
    // The trailing room the header leaves for the companion.
    int headerTrailingInset() const;
    // The open discard question, if any.
    QMessageBox* discardQuestion() const;
    // Where the card is drawn, without the room of its shadow.
    QRect cardArea() const;
    // The latest date and time the picker offers: when the sheet was shown.
    QDateTime latestDate() const { return m_latestDate; }

    // Asks the model to cancel; the sheet stays until the model closes it.
    void reject() override;
    // Re-reads the key, the tidy setting, the error and the text size.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeCard();
    QWidget* makeFooter();
    void refreshText();
    void refreshDate();
    void refreshMascot();
    void refreshColors();
    void placeContent();
    void placeMascot();
    // Ctrl+Return or Ctrl+Enter, typed or sent.
    static bool isSaveKey(const QEvent& event);
    void save();
    void confirmingDiscardChanged();
    void askToDiscard();
    void focusEditor();

    ComposerState& m_state;
    AppSettings& m_settings;
    ModelClock& m_clock;
    ComposerActions m_actions;
    SheetWindowKeeper m_keeper{minimumSheetSize, largestFirstSize, firstSizeWithoutParent};
    EntryCard* m_card = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_header = nullptr;
    QDateTimeEdit* m_date = nullptr;
    ComposerEditor* m_editor = nullptr;
    GlimmView* m_mascot = nullptr;
    QLabel* m_words = nullptr;
    ToggleSwitch* m_tidy = nullptr;
    QLabel* m_keyCaption = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<QMessageBox> m_question;
    QDateTime m_latestDate;
    bool m_shown = false;
    // Set while the view writes into its own controls, so their change
    // signals are not taken for the user's.
    bool m_refreshing = false;
};

} // namespace jg
