#pragma once

#include "JournalGlimm/MainWindow/ConfirmationDialogs.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainToolbar.h"
#include "JournalGlimm/MainWindow/MainWindowViews.h"
#include "JournalGlimm/MainWindow/OverlayLayer.h"
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Sidebar/SidebarView.h"

#include <functional>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QSplitter>
#include <QStringList>

namespace jg {

class AppModel;
class ComposerSheet;
class Restyler;

// The main window: the sidebar of entries beside the detail column, the
// toolbar over the detail column, and over everything the command palette
// and, above it, the lock screen; its sheets and questions hang from it.
//
// What it shows is the model's, with a few things of its own that outlive a
// change of style: whether the sidebar column shows (and whether it was
// hidden because the window became narrow), whether the window is narrow,
// and the style chooser's highlighted style. Everything else is content
// built for the style in force and built again when that style changes;
// after each build, and each time the window is shown, it hands the model
// the way to reopen the main window and starts the model.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1040, 680};
    static constexpr QSize minimumContentSize{680, 480};
    // Below this content width the window counts as narrow.
    static constexpr int narrowWidth = 760;
    static constexpr int sidebarMinimumWidth = 260;
    static constexpr int sidebarWidth = 280;
    static constexpr int sidebarMaximumWidth = 320;
    static constexpr int sidebarRevealMilliseconds = 200;

    enum class Columns { all, detailOnly };

    // What the window asks of the application. Empty members: settings are
    // not opened, and reopening shows this same window again.
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> openMainWindow;
    };

    // `launchArguments`: the whole command line as given, for the options
    // that views read themselves.
    explicit MainWindow(AppModel& model, QStringList launchArguments = {}, Actions actions = {},
                        MainWindowViews views = MainWindowViews::standard(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The composer sheet over `window`, following the model.
    static ComposerSheet* makeComposer(AppModel& model, QWidget* window);

    // The window's own state.
    Columns columns() const { return m_columns; }
    bool sidebarAutoCollapsed() const { return m_sidebarAutoCollapsed; }
    bool isNarrow() const { return m_isNarrow; }
    AppStyle stylePickerSelection() const { return m_stylePickerSelection; }
    bool stylePickerBegun() const { return m_stylePickerBegun; }

    // The content drawn now; replaced at every change of style.
    Restyler* restyler() const { return m_restyler; }
    QWidget* sidebarPlace() const { return m_sidebarPlace; }
    SidebarView* sidebar() const { return m_sidebar; }
    MainToolbar* toolbar() const { return m_toolbar; }
    DetailColumn* detail() const { return m_detail; }
    OverlayLayer* paletteOverlay() const { return m_paletteOverlay; }
    OverlayLayer* lockOverlay() const { return m_lockOverlay; }
    FeatureSheets* sheets() const { return m_sheets; }
    ConfirmationDialogs* confirmations() const { return m_confirmations; }
    ComposerSheet* composer() const { return m_composer; }
    // The style chooser while it is up.
    StyleChooserSheet* styleChooser() const { return m_styleChooser; }
    // The sheet on screen over the window (a visible window-modal dialog of
    // it); null without one.
    QDialog* attachedSheet() const;

    // Shows the window (again, after it was closed), un-minimised, raised
    // and active.
    void bringToFront();
    // The toolbar's calendar toggle: closes the calendar, or opens it and
    // clears the selection.
    void toggleCalendar();
    // The toolbar's sidebar toggle.
    void toggleSidebar();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent();
    void contentRebuilt();
    void runStartUp();
    void applyTint();
    // The keyboard focus, when it has nowhere to be, goes to Home's record
    // button; now, or once the content just built is on screen.
    void settleFocus();
    void settleFocusSoon();

    // Narrow windows and the sidebar column.
    void adaptSidebar(int width);
    void applyColumns();
    void revealSidebar();

    // Requests from the model; none acts before the window was first shown.
    void settingsRequested();
    void selectionChanged();
    void sidebarRevealRequested();
    void refreshOverlays();

    // The style chooser: wanted while requested and onboarding does not
    // cover it.
    bool stylePickerWanted() const;
    void followStylePicker();
    void beginStylePicker();
    void presentStyleChooser();
    void dismissStyleChooser();

    AppModel& m_model;
    QStringList m_launchArguments;
    Actions m_actions;
    MainWindowViews m_views;
    // Made last in the constructor: building the content reads the state below.
    Restyler* m_restyler = nullptr;

    Columns m_columns = Columns::all;
    bool m_sidebarAutoCollapsed = false;
    bool m_isNarrow = false;
    int m_lastWidth = -1;
    AppStyle m_stylePickerSelection = AppStyle::ink;
    bool m_stylePickerBegun = false;
    bool m_stylePickerWanted = false;
    // The chooser asked for at the first showing comes up once the window
    // is on screen.
    bool m_styleChooserAwaitsExpose = false;
    bool m_appeared = false;

    QPointer<QSplitter> m_split;
    QPointer<QWidget> m_sidebarPlace;
    QPointer<SidebarView> m_sidebar;
    QPointer<MainToolbar> m_toolbar;
    QPointer<DetailColumn> m_detail;
    QPointer<OverlayLayer> m_paletteOverlay;
    QPointer<OverlayLayer> m_lockOverlay;
    QPointer<FeatureSheets> m_sheets;
    QPointer<ConfirmationDialogs> m_confirmations;
    ComposerSheet* m_composer = nullptr;
    QPointer<StyleChooserSheet> m_styleChooser;
};

} // namespace jg
