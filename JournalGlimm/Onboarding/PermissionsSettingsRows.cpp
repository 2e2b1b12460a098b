/*
 * Builds the permission rows as widgets and rebuilds them when the controller reports a change.
 * Coming on screen makes the controller re-read its states; its change signals queue one rebuild,
 * which asks for the rows again and replaces the old views. A click travels the other way, from
 * the row's button through a callback to the controller's perform(), and what it changes returns
 * by the same signals. The block keeps references to the controller and the clock, so the clock
 * must outlive it: the destructor may still cancel a wake there.
 */
#include "JournalGlimm/Onboarding/PermissionsSettingsRows.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace jg {

namespace {

// While set, this wins over the environment; an empty optional hands the decision back to it.
std::optional<bool> scrollRequestOverride;

// Hidden while no program can open the link: the row and its code stay as
// they are, only the button goes.
bool showsButton(const PermissionRow::Action& action)
{
    // Only a link depends on an installed program. The other four kinds of action give a null
    // pointer here and keep their button.
    const auto* open = std::get_if<PermissionRow::OpenSettings>(&action);
    return open == nullptr || PermissionsController::canOpen(open->url);
}

QLabel* wrappingNote(const QString& text)
{
    QLabel* label = settingsNote(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// MARK: Block

PermissionsSettingsRows::PermissionsSettingsRows(AppModel& model, QWidget* parent)
    : PermissionsSettingsRows(model.permissions(), model.clock(), parent)
{
}

PermissionsSettingsRows::PermissionsSettingsRows(PermissionsController& controller, ModelClock& clock,
                                                 QWidget* parent)
    : QWidget(parent), m_controller(controller), m_clock(clock)
{
    SettingsPage::setViewId(this, QString::fromLatin1(viewId));
    m_title = new QLabel(L10n::string(QStringLiteral("Permissions")));
    // Plain text keeps a translation from being read as markup.
    m_title->setTextFormat(Qt::PlainText);
    // Starts empty because its wording depends on the rows; refresh() fills it.
    m_subtitle = wrappingNote(QString());

    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(headerSpacing);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);

    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(spacing);

    // The labels were made without a parent; adding their layouts to this one, which is installed
    // on the block, gives them one.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addLayout(header);
    column->addLayout(m_rowsColumn);

    // The five signals share one signature, so a single list can hold them and they lead to the
    // same slot.
    for (const auto changed :
         {&PermissionsController::microphoneChanged, &PermissionsController::voiceMemosEnabledChanged,
          &PermissionsController::voiceMemosFolderChanged, &PermissionsController::keychainChanged,
          &PermissionsController::notificationsChanged}) {
        connect(&m_controller, changed, this, &PermissionsSettingsRows::scheduleRefresh);
    }
    // The first fill cannot wait for a signal, since a controller whose states stay the same sends
    // none. It must come after the subtitle and the rows' column are made, as it writes to both.
    refresh();

    if (scrollRequested()) {
        QPointer<PermissionsSettingsRows> self(this);
        // The id is kept so that the destructor can cancel a wake still pending. The callback
        // clears it first, so a wake that has fired is not cancelled later.
        m_scrollWake = m_clock.scheduleWake(scrollDelaySeconds, [self] {
            if (self) {
                self->m_scrollWake.reset();
                self->scrollIntoView();
            }
        });
    }
}

PermissionsSettingsRows::~PermissionsSettingsRows()
{
    if (m_scrollWake)
        m_clock.cancelWake(*m_scrollWake);
}

void PermissionsSettingsRows::contributeToGeneralTab()
{
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::permissions,
                                        [](AppModel& model) { return new PermissionsSettingsRows(model); });
}

// An unset variable arrives as an empty optional and compares unequal, as do "0", "true" and "1 ".
bool PermissionsSettingsRows::scrollWanted(const std::optional<QByteArray>& value)
{
    return value == QByteArray("1");
}

bool PermissionsSettingsRows::scrollRequested()
{
    if (scrollRequestOverride)
        return *scrollRequestOverride;
    // The static keeps the first answer, so later changes to the environment have no effect. An
    // override returns before this point and leaves it unread.
    static const bool wanted = scrollWanted(qEnvironmentVariableIsSet("GL_SCROLL_TO_PERMISSIONS")
                                                ? std::optional(qgetenv("GL_SCROLL_TO_PERMISSIONS"))
                                                : std::nullopt);
    return wanted;
}

void PermissionsSettingsRows::setScrollRequestedForTesting(std::optional<bool> requested)
{
    scrollRequestOverride = requested;
}

// Waits for the event loop because refresh() deletes the row views: a state changed directly from
// a button's click must not destroy that button while its handler runs. If three states change in
// one go, the first signal queues the timer and the other two return early. With the block as its
// context, the timer does nothing once the block is gone.
void PermissionsSettingsRows::scheduleRefresh()
{
    // Several states change together in one controller refresh: one redraw.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change signalled during it queues another one.
        m_refreshPending = false;
        refresh();
    });
}

void PermissionsSettingsRows::refresh()
{
    // Taking an item out of the layout passes it to the caller, and deleting the item does not
    // delete its widget, so both are deleted. Dividers go the same way as row views.
    while (QLayoutItem* item = m_rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers now dangle; the list is filled again below.
    m_rows.clear();
    // A layout shows a widget added to a visible parent only on the next
    // turn of the event loop; until then the block would be an empty gap.
    const auto add = [this](QWidget* widget) {
        m_rowsColumn->addWidget(widget);
        if (isVisible()) {
            widget->show();
        }
    };
    // The click handlers hold a guarded pointer, so a click after the controller is destroyed does
    // nothing.
    QPointer<PermissionsController> controller(&m_controller);
    const QList<PermissionRow> rows = m_controller.rows();
    m_subtitle->setText(subtitleText(rows));
    for (const PermissionRow& row : rows) {
        add(new SettingsDivider);
        auto* view = new PermissionRowView(row, [controller](const PermissionRow::Action& action) {
            if (controller)
                controller->perform(action);
        });
        add(view);
        m_rows << view;
    }
}

QString PermissionsSettingsRows::subtitleText(const QList<PermissionRow>& rows)
{
    // The header speaks of buttons only while one that opens the desktop's
    // settings is on screen.
    const bool opensSettings = std::ranges::any_of(rows, [](const PermissionRow& row) {
        return row.action && std::holds_alternative<PermissionRow::OpenSettings>(*row.action) &&
               showsButton(*row.action);
    });
    return opensSettings ? L10n::string(QStringLiteral("What Journal Glimm may use on this Mac. Each button "
                                                       "opens the right place in System Settings."))
                         : L10n::string(QStringLiteral("What Journal Glimm may use on this Mac."));
}

void PermissionsSettingsRows::showEvent(QShowEvent* event)
{
    // The controller's refresh only reaches the rows through its change signals; with no change
    // the existing views stay.
    QWidget::showEvent(event);
    m_controller.refresh();
}

void PermissionsSettingsRows::scrollIntoView()
{
    // Counted before the search, so a block outside a settings page still counts its request.
    ++m_scrollsRequested;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* page = qobject_cast<SettingsPage*>(ancestor)) {
            page->ensureWidgetVisible(this, 0, scrollMargin);
            return;
        }
    }
}

// MARK: State label

namespace {

std::optional<QString> toneSymbol(PermissionRow::Tone tone)
{
    switch (tone) {
    case PermissionRow::Tone::good:
        return QStringLiteral("checkmark");
    case PermissionRow::Tone::problem:
        return QStringLiteral("exclamationmark.triangle.fill");
    case PermissionRow::Tone::neutral:
        break;
    }
    return std::nullopt;
}

// Returns a reference because the state label passes on the colour's address, which a temporary
// could not provide.
const DynamicColor& toneColor(PermissionRow::Tone tone)
{
    switch (tone) {
    case PermissionRow::Tone::good:
        return Palette::sage();
    case PermissionRow::Tone::problem:
        return Palette::recordText();
    case PermissionRow::Tone::neutral:
        break;
    }
    return Palette::inkSoft();
}

} // namespace

PermissionStateLabel::PermissionStateLabel(const QString& text, PermissionRow::Tone tone, QWidget* parent)
    : SymbolLabel(text, {toneSymbol(tone), &toneColor(tone), Typography::small(), symbolSide, symbolGap},
                  parent),
      m_tone(tone)
{
}

// MARK: Row

PermissionRowView::PermissionRowView(const PermissionRow& row, Perform perform, QWidget* parent)
    : QWidget(parent), m_row(row)
{
    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(controlSpacing);
    m_state = new PermissionStateLabel(row.state, row.tone);
    line->addWidget(m_state, 0, Qt::AlignVCenter);
    if (row.action && showsButton(*row.action)) {
        m_button = new QPushButton(PermissionRow::label(*row.action));
        m_button->setFont(Typography::small());
        // The handler needs its own copy: the row belongs to the caller, and in refresh() its list
        // is gone when the function returns.
        const PermissionRow::Action action = *row.action;
        connect(m_button, &QPushButton::clicked, this, [perform = std::move(perform), action] {
            if (perform)
                perform(action);
        });
        line->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    m_settingsRow = new SettingsRow(row.title, control);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(m_settingsRow);
    if (row.caption) {
        m_caption = wrappingNote(*row.caption);
        column->addWidget(m_caption);
    }
    // Joins title and state for assistive tools, so "Microphone" with the state "Allowed" reads
    // "Microphone: Allowed".
    setAccessibleName(row.title + QStringLiteral(": ") + row.state);
}

} // namespace jg
