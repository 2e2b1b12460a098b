#include "JournalGlimm/MainWindow/MainWindow.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Composer/ComposerSheet.h"
#include "JournalGlimm/Composer/ComposerView.h"
#include "JournalGlimm/EntryPage/EntryFindCommands.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/ConfirmationDialogs.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainToolbar.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/MainWindow/OverlayLayer.h"
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"
#include "JournalGlimm/MainWindow/WindowReader.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarView.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <cmath>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWindow>

namespace jg {

namespace {

// The window's content on the deep paper of the style in force, under the
// toolbar as under the pages.
class ContentPage final : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
    }
};

// The line between the sidebar and the detail column, in the style's rule.
class RuleHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Palette::rule().resolve(StyleEnvironment::isDark(this)));
    }
};

class ColumnSplitter final : public QSplitter {
public:
    ColumnSplitter() : QSplitter(Qt::Horizontal) {}

protected:
    QSplitterHandle* createHandle() override { return new RuleHandle(orientation(), this); }
};

} // namespace

MainWindow::MainWindow(AppModel& model, QStringList launchArguments, Actions actions, MainWindowViews views,
                       QWidget* parent)
    : QMainWindow(parent), m_model(model), m_launchArguments(std::move(launchArguments)),
      m_actions(std::move(actions)), m_views(std::move(views))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(L10n::string(QStringLiteral("Journal Glimm")));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);

    AppSettings& settings = model.settings();
    m_restyler = new Restyler(settings.activeStyle(), [this] { return buildContent(); });
    setCentralWidget(m_restyler);
    connect(m_restyler, &Restyler::restyled, this, &MainWindow::contentRebuilt);
    connect(&settings, &AppSettings::activeStyleChanged, this, [this] {
        m_restyler->setStyle(m_model.settings().activeStyle());
        applyTint();
    });
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::isDarkChanged, this, &MainWindow::applyTint);
    }
    applyTint();

    // The model keeps a weak reference to the window that shows the journal.
    new WindowReader(this, [&model](QWidget* window) { model.setMainWindow(window); });
    // Its choosers and confirmations are shown over this window.
    model.setDialogs(std::make_shared<MainWindowDialogs>(model));

    // The composer belongs to the window, not to its content: a new style
    // rebuilds the content while the user may be writing.
    m_composer = makeComposer(model, this);

    connect(&model, &AppModel::settingsOpenRequestChanged, this, &MainWindow::settingsRequested);
    connect(&model, &AppModel::selectedIDChanged, this, &MainWindow::selectionChanged);
    connect(&model, &AppModel::sidebarRevealRequestChanged, this, &MainWindow::sidebarRevealRequested);
    connect(&model, &AppModel::showingCommandPaletteChanged, this, &MainWindow::refreshOverlays);
    connect(&model.appLock(), &AppLock::isLockedChanged, this, &MainWindow::refreshOverlays);

    // A request to show is decided when the event loop comes round: one
    // made together with onboarding's (the first launch asks for both) then
    // sees the onboarding cover, so the separate chooser never flashes up
    // under the onboarding sheet. A request to hide is followed at once.
    connect(&model, &AppModel::showingStylePickerChanged, this, [this] {
        if (m_model.showingStylePicker()) {
            QMetaObject::invokeMethod(this, &MainWindow::followStylePicker, Qt::QueuedConnection);
        } else {
            followStylePicker();
        }
    });
    connect(&model, &AppModel::onboardingCoversStylePickerChanged, this, &MainWindow::followStylePicker);

    // On the window, not its content: they outlive a restyle.
    EntryFindCommands::install(model.entryFindActions(), *this);
}

MainWindow::~MainWindow()
{
    delete m_styleChooser.data();
}

ComposerSheet* MainWindow::makeComposer(AppModel& model, QWidget* window)
{
    auto* sheet =
        new ComposerSheet(model.composer(), model.settings(), model.clock(), model.composerActions(), window);
    connect(&model, &AppModel::showingComposerChanged, sheet, &ComposerSheet::update);
    connect(&model, &AppModel::hasDeepSeekKeyChanged, sheet, &ComposerSheet::refresh);
    connect(&model, &AppModel::bodyFontSizeChanged, sheet, &ComposerSheet::refresh);
    return sheet;
}

QDialog* MainWindow::attachedSheet() const
{
    return AttachedSheet::of(this);
}

// MARK: - Content

QWidget* MainWindow::buildContent()
{
    auto* content = new ContentPage;
    content->setObjectName(QStringLiteral("content"));

    auto* sidebarPlace = new QWidget;
    sidebarPlace->setObjectName(QStringLiteral("sidebar"));
    sidebarPlace->setMinimumWidth(sidebarMinimumWidth);
    sidebarPlace->setMaximumWidth(sidebarMaximumWidth);
    auto* sidebar = new SidebarView(m_model.sidebarInputs(), m_launchArguments);
    auto* sidebarColumn = new QVBoxLayout(sidebarPlace);
    sidebarColumn->setContentsMargins(0, 0, 0, 0);
    sidebarColumn->addWidget(sidebar);

    auto* toolbar = new MainToolbar(m_model, {
                                                 [this] { toggleSidebar(); },
                                                 [this] { toggleCalendar(); },
                                                 [this] { settingsRequested(); },
                                                 [this] { m_model.openComposer(); },
                                             });
    toolbar->setNarrow(m_isNarrow);
    auto* detail = new DetailColumn(m_model, m_views);
    auto* detailSide = new QWidget;
    auto* detailColumn = new QVBoxLayout(detailSide);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    detailColumn->addWidget(toolbar);
    detailColumn->addWidget(detail, 1);

    auto* split = new ColumnSplitter;
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(sidebarPlace);
    split->addWidget(detailSide);
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarWidth, defaultSize.width() - sidebarWidth});
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    m_split = split;
    m_sidebarPlace = sidebarPlace;
    m_sidebar = sidebar;
    m_toolbar = toolbar;
    m_detail = detail;
    m_paletteOverlay = nullptr;
    m_lockOverlay = nullptr;
    m_sheets = new FeatureSheets(m_model, m_views, content);
    m_confirmations = new ConfirmationDialogs(m_model, content);
    sidebarPlace->setVisible(m_columns == Columns::all);
    return content;
}

// The content was built again for a new style: the window's own state is
// applied to it, and the model is started once more, as after any showing.
void MainWindow::contentRebuilt()
{
    refreshOverlays();
    if (m_appeared) {
        m_sheets->refresh();
        m_confirmations->refresh();
        runStartUp();
        // The focused widget went with the old content.
        settleFocusSoon();
    }
}

void MainWindow::runStartUp()
{
    if (m_actions.openMainWindow) {
        m_model.setOpenMainWindowAction(m_actions.openMainWindow);
    } else {
        const QPointer<MainWindow> self(this);
        m_model.setOpenMainWindowAction([self] {
            if (self) {
                self->bringToFront();
            }
        });
    }
    m_model.start();
}

// Selections and focus rings take the style's control tint.
void MainWindow::applyTint()
{
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Palette::controlTint().resolve(StyleEnvironment::isDark(this)));
    setPalette(tinted);
}

// Qt hands a window that becomes active without a focused widget to the
// first field of its tab chain, the sidebar's search, where Space would type
// instead of recording as Home's hint says. So the record button takes the
// focus whenever it has nowhere else to be: at the first showing, after the
// content was built anew, and as the window becomes active. A field or list
// the user put the focus in keeps it.
void MainWindow::settleFocus()
{
    const QWidget* focus = focusWidget();
    if (focus != nullptr && focus->isVisible()) {
        return;
    }
    if (auto* home = qobject_cast<HomeView*>(m_detail ? m_detail->page() : nullptr)) {
        home->focusRecordButton();
    }
}

// New content comes on screen when the event loop comes round.
void MainWindow::settleFocusSoon()
{
    QMetaObject::invokeMethod(this, &MainWindow::settleFocus, Qt::QueuedConnection);
}

bool MainWindow::event(QEvent* event)
{
    // Before the application picks a focus widget for the activated window.
    if (event->type() == QEvent::WindowActivate) {
        settleFocus();
    }
    return QMainWindow::event(event);
}

void MainWindow::bringToFront()
{
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    const bool first = !m_appeared;
    m_appeared = true;
    refreshOverlays();
    m_sheets->refresh();
    m_confirmations->refresh();
    if (first) {
        m_stylePickerWanted = stylePickerWanted();
        if (m_stylePickerWanted) {
            beginStylePicker();
            // A dialog mapped before the window it belongs to can end up
            // behind it: the chooser waits until the window is on screen.
            m_styleChooserAwaitsExpose = true;
            windowHandle()->installEventFilter(this);
        }
        settleFocus();
        settleFocusSoon();
    }
    runStartUp();
    log(QStringLiteral("window: main window shown"));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() &&
        m_styleChooserAwaitsExpose) {
        m_styleChooserAwaitsExpose = false;
        watched->removeEventFilter(this);
        if (m_stylePickerWanted) {
            presentStyleChooser();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// MARK: - Narrow windows and the sidebar

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The toolbar lies inside the content, so the content is as wide as the
    // window.
    const int width = event->size().width();
    if (width != m_lastWidth) {
        m_lastWidth = width;
        adaptSidebar(width);
    }
}

void MainWindow::adaptSidebar(int width)
{
    m_isNarrow = width < narrowWidth;
    if (m_toolbar) {
        m_toolbar->setNarrow(m_isNarrow);
    }
    if (m_isNarrow) {
        if (m_columns == Columns::detailOnly) {
            return;
        }
        m_columns = Columns::detailOnly;
        m_sidebarAutoCollapsed = true;
    } else if (m_sidebarAutoCollapsed) {
        m_columns = Columns::all;
        m_sidebarAutoCollapsed = false;
    }
    applyColumns();
}

void MainWindow::applyColumns()
{
    if (m_sidebarPlace) {
        m_sidebarPlace->setMinimumWidth(sidebarMinimumWidth);
        m_sidebarPlace->setVisible(m_columns == Columns::all);
    }
}

void MainWindow::toggleSidebar()
{
    if (m_columns == Columns::all) {
        m_columns = Columns::detailOnly;
        applyColumns();
    } else {
        revealSidebar();
    }
}

// The column opens from the left edge (0.2 s, ease-out), at once under
// reduce motion.
void MainWindow::revealSidebar()
{
    const bool wasHidden = m_columns == Columns::detailOnly;
    m_columns = Columns::all;
    if (!wasHidden || !m_sidebarPlace || !m_split || StyleEnvironment::reducesMotion() || !isVisible()) {
        applyColumns();
        return;
    }
    QWidget* place = m_sidebarPlace;
    QSplitter* split = m_split;
    place->setMinimumWidth(0);
    place->setVisible(true);
    const int total = split->width();
    split->setSizes({0, total});
    auto* motion = new QVariantAnimation(place);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(sidebarRevealMilliseconds);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(motion, &QVariantAnimation::valueChanged, place, [split, total](const QVariant& value) {
        const int shown = int(std::lround(sidebarWidth * value.toDouble()));
        split->setSizes({shown, total - shown});
    });
    connect(motion, &QVariantAnimation::finished, place, [this, motion] {
        applyColumns();
        motion->deleteLater();
    });
    motion->start();
}

// MARK: - Requests

void MainWindow::settingsRequested()
{
    if (!m_appeared) {
        return;
    }
    if (m_actions.openSettings) {
        m_actions.openSettings();
    } else {
        log(QStringLiteral("window: settings asked for, but there is no settings window"));
    }
}

// Choosing an entry anywhere leaves the calendar.
void MainWindow::selectionChanged()
{
    if (m_appeared && m_model.selectedID() && m_model.showingCalendar()) {
        m_model.setShowingCalendar(false);
    }
}

// Shown even in a narrow window; the next change of width while the window
// stays narrow hides it again.
void MainWindow::sidebarRevealRequested()
{
    if (!m_appeared) {
        return;
    }
    m_sidebarAutoCollapsed = false;
    revealSidebar();
}

void MainWindow::toggleCalendar()
{
    if (m_model.showingCalendar()) {
        m_model.setShowingCalendar(false);
        return;
    }
    m_model.setShowingCalendar(true);
    m_model.setSelectedID(std::nullopt);
}

// The palette opens anew each time, so each opening starts fresh; the lock
// screen always lies above it.
void MainWindow::refreshOverlays()
{
    QWidget* content = m_restyler != nullptr ? m_restyler->content() : nullptr;
    if (content == nullptr) {
        return;
    }
    const auto follow = [&](QPointer<OverlayLayer>& layer, bool wanted, const MainWindowViews::View& make) {
        if (wanted && !layer) {
            layer = new OverlayLayer(make(m_model), content);
            layer->show();
        } else if (!wanted && layer) {
            layer->hide();
            layer->deleteLater();
            layer = nullptr;
        }
    };
    follow(m_paletteOverlay, m_model.showingCommandPalette(), m_views.commandPalette);
    follow(m_lockOverlay, m_model.appLock().isLocked(), m_views.lockScreen);
    if (m_paletteOverlay) {
        m_paletteOverlay->raise();
    }
    if (m_lockOverlay) {
        m_lockOverlay->raise();
        m_lockOverlay->view()->setFocus(Qt::OtherFocusReason);
    }
}

// MARK: - Style chooser

bool MainWindow::stylePickerWanted() const
{
    return m_model.showingStylePicker() && !m_model.onboardingCoversStylePicker();
}

void MainWindow::followStylePicker()
{
    if (!m_appeared) {
        return;
    }
    const bool wanted = stylePickerWanted();
    if (wanted == m_stylePickerWanted) {
        return;
    }
    m_stylePickerWanted = wanted;
    if (wanted) {
        beginStylePicker();
        if (!m_styleChooserAwaitsExpose) {
            presentStyleChooser();
        }
    } else {
        m_stylePickerBegun = false;
        dismissStyleChooser();
    }
}

// Once per request: the chooser opens on the initial style and the whole
// application already shows it.
void MainWindow::beginStylePicker()
{
    if (m_stylePickerBegun) {
        return;
    }
    m_stylePickerBegun = true;
    m_stylePickerSelection = m_model.stylePickerInitialStyle();
    m_model.settings().setStyleOverride(m_stylePickerSelection);
}

void MainWindow::presentStyleChooser()
{
    if (m_styleChooser) {
        return;
    }
    AppSettings& settings = m_model.settings();
    m_styleChooser = new StyleChooserSheet(
        settings,
        {[this] { return m_stylePickerSelection; },
         [this](AppStyle style) {
             m_stylePickerSelection = style;
         }},
        [this](AppStyle style) {
            m_model.settings().adopt(style);
            m_model.setShowingStylePicker(false);
        },
        [this](AppStyle style) { m_model.settings().setStyleOverride(style); }, this);
    m_styleChooser->open();
    // In front, and the window the keys go to, even when the desktop would
    // rather keep the focus where it was.
    m_styleChooser->raise();
    m_styleChooser->activateWindow();
    OnboardingFlow::shared().countStylePickerAppearance();
}

void MainWindow::dismissStyleChooser()
{
    if (StyleChooserSheet* sheet = m_styleChooser) {
        m_styleChooser = nullptr;
        sheet->done(QDialog::Accepted);
        sheet->deleteLater();
    }
}

} // namespace jg
