#pragma once

#include "JournalGlimm/Style/PaperCard.h"

#include <optional>
#include <QStringList>
#include <QTimer>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;

namespace jg {

class TagListModel;
class TagManagerController;
class TagRenameField;
class TagRow;

// The card of the tag manager that lists the tags matching the search, one
// TagRow each, under a column header; or, with none to list, an empty
// state. The list's selection and the rows' check boxes both edit the
// controller's ticked tags. The whole card takes no input while a change
// runs.
class TagList final : public PaperCard {
    Q_OBJECT

public:
    static constexpr double radius = 12;
    static constexpr QMargins headerInsets{12, 7, 12, 7};
    static constexpr int headerSpacing = 8;
    static constexpr int tagTitleIndent = 30;
    static constexpr double headerSize = 10;
    static constexpr double headerLetterSpacing = 0.8;
    static constexpr int emptySpacing = 6;
    static constexpr double emptyTitleSize = 14;

    // "TAG", "ENTRIES", "LAST USED", upper-cased by the interface's rules.
    static QStringList columnTitles();

    explicit TagList(TagManagerController& controller, QWidget* parent = nullptr);
    ~TagList() override;

    // Re-reads the controller.
    void refresh();

    // What is shown now, for tests.
    QListView* listView() const { return m_list; }
    TagRow* rowDelegate() const { return m_row; }
    QStringList listedNames() const;
    bool showsEmptyState() const;
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyHint() const { return m_emptyHint; }
    // The open rename field; null while no rename is open.
    TagRenameField* renameField() const;

    // The row menu of `name`, also its context menu: Rename…, Merge into…,
    // Show entries, Delete…. Made anew each time; the caller owns it.
    QMenu* makeRowMenu(const QString& name);
    // Opens the rename field on the row of `name`; nothing while a change
    // runs.
    void startRename(const QString& name);
    // The Delete key: asks to delete the one ticked tag; nothing with none
    // or several ticked.
    void deleteSelected();

private:
    void scheduleRefresh();
    void toggle(const QString& name);
    void takeListSelection();
    void showSelection();
    void showRenameField();
    void openRowMenu(const QString& name, const QPoint& globalPosition);

    TagManagerController& m_controller;
    TagListModel* m_model = nullptr;
    TagRow* m_row = nullptr;
    QListView* m_list = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QTimer m_refreshSoon;
    // The row that has the rename field open.
    std::optional<QString> m_editing;
    bool m_showingSelection = false;
};

} // namespace jg
