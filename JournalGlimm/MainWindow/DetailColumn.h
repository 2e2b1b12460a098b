#pragma once

#include "JournalGlimm/MainWindow/DeletedUndoChip.h"
#include "JournalGlimm/MainWindow/MainWindowViews.h"
#include "JournalGlimm/Recording/RecorderStatus.h"

#include <functional>
#include <optional>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace jg {

class AppModel;
class RecordingBar;

// The right-hand column of the main window: the recording bar over the page,
// and the delete undo chip floating near the bottom. The page is the
// calendar while it is open, else the selected entry when it is loaded, else
// Home; every change of page makes a new page, which slides up 8 px while
// fading in (0.22 s, ease-out; only the fade under reduce motion) as the old
// one fades out (0.12 s). A selected id whose entry is not loaded shows Home
// and stays selected. The delete undo chip floats 18 px above the column's
// foot; Home keeps that room clear of its rows while the chip shows.
class DetailColumn final : public QWidget {
    Q_OBJECT

public:
    enum class Page { calendar, entry, home };

    struct Route {
        Page page = Page::home;
        // The entry shown; only for the entry page.
        QString entryID;

        bool operator==(const Route&) const = default;
    };
    // `selectedID` counts only when `isLoaded` says its entry is loaded.
    static Route route(bool showingCalendar, const std::optional<QString>& selectedID,
                       const std::function<bool(const QString&)>& isLoaded);
    // The bar shows while a recording runs or is paused and the page is not
    // Home, where the recording panel shows instead.
    static bool showsRecordingBar(RecorderStatus::State state, Page page);
    // The recording bar's way back: leaves the calendar first, then clears
    // the selection, so the route lands on Home rather than on an entry.
    static std::function<void()> backToRecording(AppModel& model);

    static constexpr int pageEnterMilliseconds = 220;
    static constexpr int pageLeaveMilliseconds = 120;
    static constexpr double pageRise = 8;
    static constexpr int barMilliseconds = 200;
    static constexpr double chipRise = 8;
    // From the undo chip's card to the column's bottom edge.
    static constexpr double chipBottomInset = 18;

    DetailColumn(AppModel& model, const MainWindowViews& views, QWidget* parent = nullptr);

    const Route& shownRoute() const { return m_route; }
    // The page shown now (not one still fading out).
    QWidget* page() const { return m_page; }
    RecordingBar* recordingBar() const { return m_bar; }
    bool isShowingRecordingBar() const { return m_barShown; }
    // The chip while a delete can be undone (not one still leaving).
    DeletedUndoChip* undoChip() const { return m_chip; }

    // Re-reads the page, the bar and the chip from the model.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(const Route& route);
    void refreshBar();
    void refreshChip();
    // The chip's resting place in the column, and the chip placed `sunk`
    // pixels below it.
    QPoint chipPosition(const DeletedUndoChip* chip) const;
    void placeChip(DeletedUndoChip* chip, double sunk);
    // From the top of the chip to the column's foot while a chip shows, else
    // 0; Home keeps it clear as its bottom contents margin.
    int chipRoom() const;
    void reserveChipRoom();

    AppModel& m_model;
    MainWindowViews m_views;
    RecordingBar* m_bar;
    QWidget* m_pages;
    Route m_route;
    QPointer<QWidget> m_page;
    bool m_barShown = false;
    bool m_animates = true;
    QPointer<DeletedUndoChip> m_chip;
};

} // namespace jg
