#pragma once

#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace jg {

class AppModel;
class FindReplaceController;
class HomeText;
class PreviewList;
class SpinnerView;
class SymbolMark;
class TokenLabel;

// The "Replace in journal" sheet's content: a header with the title and
// Done (Escape); a card with the find and replace fields; the three options;
// the preview list; and a footer with the outcome of the last replace (and
// its Undo while it lasts) or a hint, and the Replace button (Ctrl+Return).
// Every control reads or writes the model's one FindReplaceController; the
// sheet itself only lays out, moves the keyboard focus and keeps its window
// at a usable size. No button is a default button: Return in the replace
// field does nothing, and in the find field it plans the preview at once.
class FindReplaceView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{560, 500};
    static constexpr QSize preferredSheetSize{680, 640};
    static constexpr QMargins margins{20, 18, 20, 14};
    static constexpr int spacing = 12;
    static constexpr int fieldsSpacing = 10;
    static constexpr double inputCardRadius = 10;
    static constexpr int fieldRowHeight = 38;
    static constexpr int fieldRowInset = 12;
    static constexpr int fieldRowSpacing = 10;
    static constexpr int iconColumnWidth = 18;
    static constexpr int iconSize = 12;
    static constexpr double fieldSize = 15;
    // Where the rule between the two fields begins, past the icon column.
    static constexpr int dividerStart = 36;
    static constexpr int optionsInset = 4;
    static constexpr int optionsSpacing = 12;
    static constexpr int footerSpacing = 8;
    static constexpr int footerMinimumHeight = 28;
    static constexpr int footerLines = 2;
    static constexpr int focusDelayMilliseconds = 80;

    explicit FindReplaceView(AppModel& model, QWidget* parent = nullptr);
    ~FindReplaceView() override;

    static PaperCard::Look inputCardLook();

    // Re-reads the controller.
    void refresh();

    // What is shown now, for tests.
    QPushButton* doneButton() const { return m_done; }
    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QCheckBox* wholeWordsBox() const { return m_wholeWords; }
    QCheckBox* includeOriginalBox() const { return m_includeOriginal; }
    QWidget* options() const { return m_options; }
    PreviewList* previewList() const { return m_preview; }
    QPushButton* replaceButton() const { return m_replaceButton; }
    // The footer's groups; exactly one is visible.
    QWidget* applyingGroup() const { return m_applying; }
    QWidget* statusGroup() const { return m_status; }
    HomeText* hint() const { return m_hint; }
    HomeText* statusText() const { return m_statusText; }
    SymbolMark* statusSymbol() const;
    QAbstractButton* undoLink() const { return m_undo; }
    // Where the two cards are painted, in the view.
    QRect inputCardArea() const;
    QRect previewCardArea() const;
    // The rule between the two fields, in the view.
    QRect fieldDivider() const;
    bool focusPending() const { return m_focusTimer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFields();
    QWidget* makeOptions();
    QWidget* makeFooter();
    void refreshFields();
    void refreshFooter();
    void refreshColors();
    void focusFind();

    AppModel& m_model;
    FindReplaceController& m_controller;
    SheetWindowKeeper m_keeper{minimumSheetSize, preferredSheetSize};
    QTimer m_focusTimer;
    bool m_attached = false;
    bool m_appeared = false;

    QPushButton* m_done = nullptr;
    QWidget* m_inputCard = nullptr;
    QWidget* m_findRow = nullptr;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QWidget* m_options = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    QCheckBox* m_includeOriginal = nullptr;
    PreviewList* m_preview = nullptr;
    QWidget* m_applying = nullptr;
    QWidget* m_status = nullptr;
    SymbolMark* m_doneSymbol = nullptr;
    SymbolMark* m_errorSymbol = nullptr;
    HomeText* m_statusText = nullptr;
    QAbstractButton* m_undo = nullptr;
    HomeText* m_hint = nullptr;
    QPushButton* m_replaceButton = nullptr;
};

} // namespace jg
