#pragma once

#include "JournalCore/Reflections/Reflection.h"
#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace jg {

class AppModel;
class AskNoKeyCard;
class HomeText;
class ReflectionBody;
class ReflectionWriting;
class ReflectionsController;
class ToggleSwitch;

// The weekly-reflection sheet's content: a header with the week's range,
// the earlier weeks and Done; the reading card (the key notice, the writing
// row, the last error, then the shown reflection or the offer to write
// one); and a footer with the automatic-reflections switch, the way to the
// Markdown file and Regenerate. It keeps no reflection state of its own:
// refresh() reads the controller and the model anew, and every action is a
// call on the controller.
class ReflectionView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{620, 520};
    static constexpr QSize preferredSheetSize{720, 660};
    static constexpr QMargins margins{20, 18, 20, 16};
    static constexpr int spacing = 12;
    static constexpr int barInset = 4;
    static constexpr int barSpacing = 12;
    static constexpr int flexibleMinimum = 8;
    static constexpr double cardRadius = 14;
    static constexpr int columnWidth = 752;
    static constexpr QMargins columnMargins{36, 28, 36, 28};
    static constexpr int columnSpacing = 18;
    static constexpr int emptySpacing = 12;
    static constexpr double emptyTitleSize = 19;
    static constexpr double emptyTextSize = 14.5;
    static constexpr int errorSpacing = 6;
    static constexpr double errorSize = 12;
    static constexpr int switchSpacing = 2;
    static constexpr double switchLabelSize = 12;
    static constexpr int noteWidth = 280;
    static constexpr int noteLines = 2;
    static constexpr double writingOpacity = 0.35;

    explicit ReflectionView(AppModel& model, QWidget* parent = nullptr);
    ~ReflectionView() override;

    // The week's days as a range in the interface's locale, by the
    // date-format skeleton `skeleton` ("dMMMMyyyy", "dMMM"), read in UTC; the
    // reflection's id when either day is not a yyyy-MM-dd string.
    static QString dateRange(const Reflection& reflection, const QString& skeleton);
    // The long range and the number of entries it was written from.
    static QString subtitle(const Reflection& reflection);
    // "Week 5 · 26 Jan – 1 Feb": the week number is the id's last two digits
    // (0 when they are not a number).
    static QString weekLabel(const Reflection& reflection);
    // The reading card.
    static PaperCard::Look cardLook();

    // Re-reads the controller and the model.
    void refresh();

    // What is shown now, for tests; absent parts are null. The reading
    // card's rows are also found by their object names.
    QLabel* subtitleLabel() const { return m_subtitle; }
    QToolButton* earlierWeeksButton() const { return m_earlierWeeks; }
    QMenu* earlierWeeksMenu() const { return m_weeksMenu; }
    QPushButton* doneButton() const { return m_done; }
    ToggleSwitch* autoSwitch() const { return m_switch; }
    HomeText* signedInNote() const { return m_signedInNote; }
    QLabel* needsKeyNote() const { return m_needsKey; }
    QPushButton* showInFilesButton() const { return m_showInFiles; }
    QPushButton* regenerateButton() const { return m_regenerate; }
    QScrollArea* readingArea() const { return m_scroll; }
    // The rows of the reading card from the top, as laid out now.
    QList<QWidget*> readingRows() const;
    // Where the reading card is painted, in the view.
    QRect cardArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeReadingCard();
    QWidget* makeEmptyState();
    QWidget* makeErrorLine();
    QWidget* makeFooter();
    void scheduleRefresh();
    void refreshHeader();
    void refreshReadingCard();
    void refreshFooter();
    void refreshWeeksMenu();
    void placeRows(const QList<QWidget*>& rows);
    bool isWriting() const;
    void openSettings();
    void showInFiles();
    void regenerate();
    void writeLastWeek();

    AppModel& m_model;
    ReflectionsController& m_controller;
    SheetWindowKeeper m_keeper{minimumSheetSize, preferredSheetSize};
    bool m_shown = false;
    QTimer m_refreshSoon;

    QLabel* m_subtitle = nullptr;
    QToolButton* m_earlierWeeks = nullptr;
    QMenu* m_weeksMenu = nullptr;
    QPushButton* m_done = nullptr;

    QWidget* m_card = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<AskNoKeyCard> m_noKeyCard;
    QPointer<ReflectionWriting> m_writing;
    QWidget* m_errorLine = nullptr;
    QLabel* m_errorText = nullptr;
    QPointer<ReflectionBody> m_body;
    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_writeButton = nullptr;

    ToggleSwitch* m_switch = nullptr;
    HomeText* m_signedInNote = nullptr;
    QLabel* m_needsKey = nullptr;
    QPushButton* m_showInFiles = nullptr;
    QPushButton* m_regenerate = nullptr;
};

} // namespace jg
