#pragma once

#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QAbstractButton;
class QMessageBox;
class QPushButton;

namespace jg {

class AppModel;
class MergeMenu;
class TagFooterStatus;
class TagList;
class TagManagerController;
class VariantNotices;

// The "Tags" sheet's content: a header with the counts and the search
// field, the notice of tags spelled several ways, the tag list, and a
// footer with the progress or outcome of the last change, the menu that
// merges the ticked tags and Done. It keeps no tag state of its own:
// refresh() reads the controller anew and every action is a call on it.
// The delete a row asks for is confirmed here, in a window-modal box.
class TagManagerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{520, 480};
    static constexpr QSize preferredSheetSize{620, 600};
    static constexpr QSize sheetSizeWithoutParent{560, 560};
    static constexpr QMargins margins{20, 18, 20, 14};
    static constexpr int spacing = 12;
    static constexpr int headerSpacing = 12;
    static constexpr int headerTextSpacing = 2;
    static constexpr double titleSize = 22;
    static constexpr QSize searchSize{210, 26};
    static constexpr double searchRadius = 7;
    static constexpr int searchInset = 8;
    static constexpr int searchSpacing = 5;
    static constexpr int searchSymbolSide = 11;
    static constexpr int footerSpacing = 8;
    static constexpr int footerMinimumHeight = 28;
    static constexpr int menuArrowRoom = 14;

    explicit TagManagerView(AppModel& model, QWidget* parent = nullptr);
    ~TagManagerView() override;

    // The counts line: "3 tags · 1 entry tagged", or "No tags yet".
    static QString countsText(const TagManagerController& controller);
    // The title and texts of the delete confirmation for a tag carried by
    // `count` entries.
    static QString deleteTitle(const QString& name, qint64 count);

    // Re-reads the controller.
    void refresh();

    // What is shown now, for tests and renders.
    QLabel* countsLabel() const { return m_counts; }
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* clearButton() const { return m_clear; }
    VariantNotices* variantNotices() const { return m_notices; }
    TagList* tagList() const { return m_list; }
    TagFooterStatus* footerStatus() const { return m_status; }
    QPushButton* mergeButton() const { return m_merge; }
    MergeMenu* mergeMenu() const { return m_mergeMenu; }
    QPushButton* doneButton() const { return m_done; }
    // The delete confirmation while it is open.
    QMessageBox* deleteBox() const;
    const SheetWindowKeeper& keeper() const { return m_keeper; }
    // The ticked tags in the order of the list's statistics.
    QStringList orderedSelection() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearchField();
    QWidget* makeFooter();
    void scheduleRefresh();
    void refreshDeleteBox();
    void deleteBoxFinished(QMessageBox* box);

    TagManagerController& m_controller;
    SheetWindowKeeper m_keeper{minimumSheetSize, preferredSheetSize, sheetSizeWithoutParent};
    bool m_shown = false;
    QTimer m_refreshSoon;

    QLabel* m_counts = nullptr;
    QLineEdit* m_search = nullptr;
    QAbstractButton* m_clear = nullptr;
    VariantNotices* m_notices = nullptr;
    TagList* m_list = nullptr;
    TagFooterStatus* m_status = nullptr;
    QPushButton* m_merge = nullptr;
    MergeMenu* m_mergeMenu = nullptr;
    QPushButton* m_done = nullptr;
    QPointer<QMessageBox> m_deleteBox;
};

} // namespace jg
