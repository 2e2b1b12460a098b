#include "JournalGlimm/SettingsWindow/SettingsView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountSettingsView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SyncSettingsView.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <array>
#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace jg {

namespace {

const QString windowName = QStringLiteral("settings");

struct TabInfo {
    const char* tag;
    const char* label;
    const char* symbol;
};

constexpr std::array<TabInfo, 3> tabs{{
    {"general", "General", "gearshape"},
    {"sync", "Sync", "icloud"},
    {"account", "Account", "person.crop.circle"},
}};

// Where a tag's page sits in the stack; a tag that names no tab shows
// General.
int indexOf(const QString& tag)
{
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        if (tag == QLatin1String(tabs[index].tag)) {
            return int(index);
        }
    }
    return 0;
}

// The names that open General at the Advanced section.
bool opensAdvanced(const std::optional<QString>& name)
{
    return name == QLatin1String("ai") || name == QLatin1String("advanced");
}

// The tab a launch option or request names: "app", "ai" and "advanced" are
// places on General; any other text is taken as the tag itself.
QString tagFor(const std::optional<QString>& name)
{
    if (!name || *name == QLatin1String("app") || opensAdvanced(name)) {
        return QStringLiteral("general");
    }
    return *name;
}

} // namespace

SettingsView::SettingsView(AppModel& model, QStringList launchArguments, Relaunch relaunch, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model), m_launchArguments(std::move(launchArguments)),
      m_relaunch(std::move(relaunch)), m_tabBar(new QToolBar(this)), m_tabGroup(new QActionGroup(this))
{
    setObjectName(windowName);
    setWindowTitle(L10n::string(QStringLiteral("Settings")));
    setFixedSize(fixedWidth, fixedHeight);

    const std::optional<QString>& launchTab = m_model.launchOptions().settingsTab;
    m_tab = tagFor(launchTab);
    if (opensAdvanced(launchTab)) {
        m_model.advancedSettings().setExpanded(true);
    }

    m_tabBar->setMovable(false);
    m_tabBar->setFloatable(false);
    m_tabBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tabBar->setIconSize(QSize(22, 22));
    m_tabGroup->setExclusive(true);
    for (const TabInfo& info : tabs) {
        QAction* action = m_tabBar->addAction(L10n::string(QString::fromUtf8(info.label)));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(info.tag));
        m_tabGroup->addAction(action);
    }
    connect(m_tabGroup, &QActionGroup::triggered, this,
            [this](QAction* action) { setTab(action->data().toString()); });
    paintIcons();

    m_restyler = new Restyler(m_model.settings().activeStyle(), [this] { return buildTabs(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_tabBar);
    column->addWidget(m_restyler, 1);
    showTab();

    connect(&m_model.settings(), &AppSettings::activeStyleChanged, this, [this] {
        m_restyler->setStyle(m_model.settings().activeStyle());
        applyTint();
        update();
    });
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::isDarkChanged, this, &SettingsView::applyTint);
    }
    applyTint();
    // The usual keys that close a window; a field being edited keeps
    // nothing from them (the Sync tab saves typed keys as it hides).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    // The Advanced section lives on General: a user sent there to set
    // something in it gets that tab, whatever tab was left on show.
    connect(&m_model.advancedSettings(), &AdvancedSettingsState::tabTokenChanged, this,
            &SettingsView::followAdvancedReveal);
    connect(&m_model.account(), &AccountController::requestedTabChanged, this, [this] {
        // Before the first show the show itself serves the request.
        if (m_appeared && isVisible()) {
            if (const std::optional<QString>& requested = m_model.account().requestedTab()) {
                select(*requested);
            }
        }
    });
}

SettingsView::~SettingsView() = default;

void SettingsView::present(std::unique_ptr<SettingsView>& slot, AppModel& model,
                           const QStringList& launchArguments, const Relaunch& relaunch)
{
    if (!slot) {
        slot = std::make_unique<SettingsView>(model, launchArguments, relaunch);
    }
    if (slot->isMinimized()) {
        slot->showNormal();
    } else {
        slot->show();
    }
    slot->raise();
    slot->activateWindow();
}

bool SettingsView::isSettingsWindow(const QWidget* window)
{
    return window != nullptr && window->isWindow() && window->objectName() == windowName;
}

QStringList SettingsView::tabLabels() const
{
    return AppModel::settingsTabLabels(*this);
}

QWidget* SettingsView::currentPage() const
{
    return m_stack != nullptr ? m_stack->currentWidget() : nullptr;
}

QWidget* SettingsView::buildTabs()
{
    m_stack = new QStackedWidget;
    m_stack->addWidget(buildGeneral());
    m_stack->addWidget(buildSync());
    m_stack->addWidget(new AccountSettingsView(m_model.account(), m_model.cloud()));
    // A rebuild comes back on the tab the user was on.
    m_stack->setCurrentIndex(indexOf(m_tab));
    return m_stack;
}

QWidget* SettingsView::buildGeneral()
{
    return new GeneralSettingsView(m_model, m_launchArguments, m_relaunch);
}

QWidget* SettingsView::buildSync()
{
    return new SyncSettingsView(m_model);
}

// The one way a name becomes a selection: places on General open General,
// the Advanced ones also reveal the section.
void SettingsView::select(const QString& name)
{
    setTab(tagFor(name));
    if (opensAdvanced(name)) {
        m_model.advancedSettings().reveal();
    }
}

void SettingsView::followAdvancedReveal()
{
    const qint64 token = m_model.advancedSettings().tabToken();
    if (token == m_revealServed) {
        return;
    }
    m_revealServed = token;
    setTab(QStringLiteral("general"));
}

void SettingsView::setTab(const QString& tag)
{
    if (m_tab == tag) {
        return;
    }
    m_tab = tag;
    showTab();
}

void SettingsView::showTab()
{
    const int index = indexOf(m_tab);
    m_tabGroup->actions().at(index)->setChecked(true);
    if (m_stack != nullptr) {
        m_stack->setCurrentIndex(index);
    }
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    m_appeared = true;
    // A request to see the Advanced section made before this window existed;
    // a tab the account asks for below comes after it.
    followAdvancedReveal();
    const std::optional<QString>& launchTab = m_model.launchOptions().settingsTab;
    if (opensAdvanced(launchTab)) {
        m_model.advancedSettings().setExpanded(true);
    }
    if (const std::optional<QString> requested = m_model.account().requestedTab()) {
        select(*requested);
    }
    if (opensAdvanced(launchTab)) {
        m_model.advancedSettings().reveal();
    }
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_model.setStyleNoteShown(false);
    }
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintIcons();
    }
}

// Switches, selections and focus rings in the style's control tint.
void SettingsView::applyTint()
{
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Palette::controlTint().resolve(StyleEnvironment::isDark(this)));
    setPalette(tinted);
}

// The tab symbols in the ink of the appearance in force.
void SettingsView::paintIcons()
{
    const QColor ink = Palette::ink().resolve(StyleEnvironment::isDark(this));
    const QList<QAction*> actions = m_tabGroup->actions();
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        const QImage image =
            Symbols::image(QString::fromUtf8(tabs[index].symbol), 22, ink, devicePixelRatioF());
        actions.at(int(index))->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

} // namespace jg
