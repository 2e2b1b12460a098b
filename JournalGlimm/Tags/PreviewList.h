#pragma once

#include "JournalGlimm/Style/PaperCard.h"

#include <QFont>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QListView;

namespace jg {

class FindReplaceController;
class PreviewListModel;
class PreviewRow;
class SpinnerView;
class TokenLabel;

// The middle of the Replace in Journal sheet: a header with the totals of
// the current preview (or "PREVIEW"), how many entries are left out, a
// spinner while the preview is being made and the button that checks or
// unchecks them all; under a rule, the previewed entries or an empty state
// that says why there are none. It shows the controller's plan only while
// that plan was made for the find text and options on screen. The card it
// sits on is painted by the sheet behind it, so that the card itself, not
// its shadow, keeps the sheet's insets.
class PreviewList final : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardRadius = 12;
    static constexpr int headerHeight = 32;
    static constexpr int headerInset = 12;
    static constexpr int headerSpacing = 8;
    static constexpr double previewLabelSize = 10;
    static constexpr double previewLabelSpacing = 0.8;
    static constexpr int emptySpacing = 6;
    static constexpr double emptyTitleSize = 14;

    static PaperCard::Look cardLook();
    // The caption size at a weight: the sheet's counts, totals and links.
    static QFont captionFont(QFont::Weight weight);

    // What the empty state says: why there is nothing to list.
    static QString emptyTitle(const FindReplaceController& controller);
    // The hint under "No matches", where it was looked for.
    static bool showsSearchHint(const FindReplaceController& controller);

    explicit PreviewList(FindReplaceController& controller, QWidget* parent = nullptr);

    // Re-reads the controller.
    void refresh();

    // What is shown now, for tests.
    TokenLabel* totals() const { return m_totals; }
    TokenLabel* uncheckedCount() const { return m_unchecked; }
    TokenLabel* previewLabel() const { return m_previewLabel; }
    SpinnerView* spinner() const { return m_spinner; }
    QAbstractButton* bulkButton() const { return m_bulk; }
    QListView* list() const { return m_list; }
    PreviewListModel* model() const { return m_model; }
    QWidget* emptyState() const { return m_emptyState; }
    QLabel* emptyTitleLabel() const;
    QLabel* emptyHint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    void refreshHeader();
    void refreshBody();

    FindReplaceController& m_controller;
    PreviewListModel* m_model = nullptr;
    PreviewRow* m_rows = nullptr;

    TokenLabel* m_totals = nullptr;
    TokenLabel* m_unchecked = nullptr;
    TokenLabel* m_previewLabel = nullptr;
    SpinnerView* m_spinner = nullptr;
    QAbstractButton* m_bulk = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_emptyState = nullptr;
    TokenLabel* m_emptyTitle = nullptr;
    TokenLabel* m_emptyHint = nullptr;
};

} // namespace jg
