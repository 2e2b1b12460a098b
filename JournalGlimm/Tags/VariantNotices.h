#pragma once

#include "JournalGlimm/Style/NoticeCard.h"

#include <QStringList>
#include <QTimer>

class QVBoxLayout;

namespace jg {

class LinkButton;
class SidebarLabel;
class TagManagerController;
class TokenLabel;

// The accent notice of the tag manager that points out words used as tags
// in several spellings: one row for each of the first three groups with a
// button that merges the group into its normal form at once, then how many
// more words have variants.
class VariantNotices final : public NoticeCard {
    Q_OBJECT

public:
    static constexpr int shownGroups = 3;
    static constexpr double radius = 10;
    static constexpr QMargins insets{12, 8, 12, 8};
    static constexpr int rowSpacing = 4;
    static constexpr int partSpacing = 6;
    static constexpr int symbolSide = 11;

    // What one group's row says.
    struct RowTexts {
        QString label;
        QString names;
        QString tooltip;
        bool operator==(const RowTexts&) const = default;
    };

    explicit VariantNotices(TagManagerController& controller, QWidget* parent = nullptr);

    // Re-reads the controller.
    void refresh();

    // What is shown now, for tests.
    QList<RowTexts> shownRows() const;
    // Empty while three or fewer groups exist.
    QString moreText() const;
    QList<LinkButton*> mergeButtons() const;
    // The width the names of row `row` are drawn in, and their full text.
    SidebarLabel* namesLabel(int row) const;

private:
    struct Row {
        QWidget* widget = nullptr;
        TokenLabel* label = nullptr;
        SidebarLabel* names = nullptr;
        LinkButton* merge = nullptr;
    };

    Row makeRow();

    TagManagerController& m_controller;
    QVBoxLayout* m_column = nullptr;
    QList<Row> m_rows;
    TokenLabel* m_more = nullptr;
    QTimer m_refreshSoon;
};

} // namespace jg
