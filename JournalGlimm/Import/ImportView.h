#pragma once

#include "JournalGlimm/Import/ImportController.h"

#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace jg {

class AppModel;

// The import sheet's content: the chosen export's name, then by phase a
// spinner, the reason a read failed, the plan with the tidy choice, the
// progress of a run or its summary, and the phase's buttons. It renders from
// the import controller and the model and calls the controller's operations;
// it keeps no state of its own. While an export is read or imported the
// sheet around it refuses Escape and its close button; every time it hides
// it tells the controller.
class ImportView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 540;
    static constexpr int sheetMinimumHeight = 280;
    static constexpr QMargins insets{24, 22, 24, 18};
    static constexpr int spacing = 20;
    static constexpr int cardPadding = 20;
    static constexpr double cardRadius = 14;
    static constexpr int buttonSpacing = 12;
    // Problems listed by name; the rest are counted.
    static constexpr int listedProblems = 6;

    explicit ImportView(AppModel& model, QWidget* parent = nullptr);

    // Re-reads everything it shows.
    void refresh();
    // Whether Escape and the close button may end the sheet now.
    bool mayDismiss() const;

    // Where the paper card is painted.
    QWidget* card() const { return m_card; }
    // The phase's buttons, left to right.
    QList<QPushButton*> buttons() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Button;

    void scheduleRefresh();
    void fillHeader();
    void fillContent();
    void fillFooter();
    void readingContent(QVBoxLayout* column);
    void failedContent(QVBoxLayout* column, const QString& message);
    void planContent(QVBoxLayout* column, const ImportPlan& plan);
    void tidyToggle(QVBoxLayout* column);
    void progressContent(QVBoxLayout* column, const ImportProgress& progress);
    void summaryContent(QVBoxLayout* column, const ImportReport& report);
    void problemList(QVBoxLayout* column, const QList<ImportProblem>& problems);
    QList<Button> footerButtons() const;

    AppModel& m_model;
    ImportController& m_controller;
    QWidget* m_header = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
    QTimer m_refresh;
};

} // namespace jg
