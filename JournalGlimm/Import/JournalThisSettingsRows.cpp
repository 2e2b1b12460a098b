/*
 * Puts the switch, folder and problem rows of the recordings watch on the general settings tab.
 * The widgets hold no settings of their own: clicks go straight to the controller, its change
 * signals come back to refresh(), and refresh() reads everything anew. The constructor therefore
 * builds all widgets first, then connects them, and fills them last. Colours take a separate path,
 * set once at construction and again at each palette change. When an environment variable asks for
 * it, the first show also scrolls the surrounding page to its end after a delay.
 */
#include "JournalGlimm/Import/JournalThisSettingsRows.h"

#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace jg {

namespace {

bool screenshotScrollFromEnvironment()
{
    // Static, so the environment is read at the first call only; a variable set later changes
    // nothing in this process.
    static const bool wanted = JournalThisSettingsRows::screenshotScrollWanted(
        qEnvironmentVariableIsSet("GL_SCROLL_TO_JOURNAL_THIS")
            ? std::optional(qgetenv("GL_SCROLL_TO_JOURNAL_THIS"))
            : std::nullopt);
    return wanted;
}

QPushButton* smallButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setFont(Typography::small());
    return button;
}

} // namespace

JournalThisSettingsRows::JournalThisSettingsRows(AppModel& model, QWidget* parent)
    : JournalThisSettingsRows(model.journalThis(), parent)
{
}

JournalThisSettingsRows::JournalThisSettingsRows(JournalThisController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_scrollsOnFirstShow(screenshotScrollFromEnvironment())
{
    const QString switchText = L10n::string(QStringLiteral("Import new Voice Memos automatically"));
    // The row carries the words; the switch names itself with them.
    m_switch = new ToggleSwitch(QString());
    m_switch->setAccessibleName(switchText);
    m_switch->setCheckable(true);
    // Joins no layout here: refresh() at the end of the constructor picks its first place, and
    // moves it when the switch changes.
    m_caption = settingsNote();
    m_caption->setWordWrap(true);

    auto* switchGroup = new QWidget;
    m_switchGroup = new QVBoxLayout(switchGroup);
    m_switchGroup->setContentsMargins(0, 0, 0, 0);
    m_switchGroup->setSpacing(groupSpacing);
    m_switchGroup->addWidget(new SettingsRow(switchText, m_switch));

    m_folder = new MiddleElidedLabel;
    m_change = new QPushButton(L10n::string(QStringLiteral("Change…")));
    auto* folderControl = new QWidget;
    auto* folderLine = new QHBoxLayout(folderControl);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->setSpacing(folderSpacing);
    folderLine->addWidget(m_folder, 1, Qt::AlignVCenter);
    folderLine->addWidget(m_change, 0, Qt::AlignVCenter);
    // The path gives up width before the button does.
    folderControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_folderRow = new SettingsRow(L10n::string(QStringLiteral("Folder")), folderControl);

    m_problem = new QLabel;
    // Plain text, so a folder name with "<" or "&" in the sentence is shown as it is and not read
    // as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setFont(Typography::small());
    m_problem->setWordWrap(true);
    m_showFolder = smallButton(L10n::string(QStringLiteral("Open Privacy Settings")));

    m_folderGroup = new QWidget;
    m_folderColumn = new QVBoxLayout(m_folderGroup);
    m_folderColumn->setContentsMargins(0, 0, 0, 0);
    m_folderColumn->setSpacing(groupSpacing);
    m_folderColumn->addWidget(m_folderRow);
    m_folderColumn->addWidget(m_problem);
    m_folderColumn->addWidget(m_showFolder, 0, Qt::AlignLeft);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsSection::contentSpacing);
    column->addWidget(switchGroup);
    column->addWidget(m_folderGroup);

    connect(m_switch, &QAbstractButton::toggled, &m_controller, &JournalThisController::setVoiceMemosEnabled);
    connect(m_change, &QPushButton::clicked, &m_controller, &JournalThisController::chooseFolder);
    connect(m_showFolder, &QPushButton::clicked, &m_controller, &JournalThisController::openPrivacySettings);
    // One slot serves all four, since refresh() rereads the whole state. The list compiles because
    // the signals share one signature; a signal with an argument would need its own connect.
    for (const auto changed :
         {&JournalThisController::voiceMemosEnabledChanged, &JournalThisController::customFolderChanged,
          &JournalThisController::watchProblemChanged, &JournalThisController::importedThisSessionChanged}) {
        connect(&m_controller, changed, this, &JournalThisSettingsRows::refresh);
    }
    recolour();
    refresh();
}

void JournalThisSettingsRows::contributeToGeneralTab()
{
    // Hands over a factory, not a widget: rows are built when it is called with a model.
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::journalThis,
                                        [](AppModel& model) { return new JournalThisSettingsRows(model); });
}

QString JournalThisSettingsRows::displayPath(const QString& path, const QString& home)
{
    // Drops one trailing slash before the home folder is abbreviated, so "/data/Memos/" becomes
    // "/data/Memos". The size check keeps the root "/" from turning into an empty text.
    QString shown = path;
    if (shown.size() > 1 && shown.endsWith(u'/')) {
        shown.chop(1);
    }
    return ResultTexts::abbreviatedWithTilde(shown, home);
}

bool JournalThisSettingsRows::screenshotScrollWanted(const std::optional<QByteArray>& value)
{
    // Exactly "1" counts. An unset variable compares unequal, as do an empty value, "true" and
    // "01".
    return value == QByteArray("1");
}

void JournalThisSettingsRows::refresh()
{
    const bool enabled = m_controller.voiceMemosEnabled();
    {
        // Without the blocker, setChecked() would emit toggled and send the controller's own value
        // back to it as if the user had clicked.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(enabled);
    }
    // The caption follows the switch while off, the folder row while on.
    QVBoxLayout* captionPlace = enabled ? m_folderColumn : m_switchGroup;
    // Moves the caption only when it is not already in the right column, so refreshes that leave
    // the switch alone keep the layout as it is.
    if (captionPlace->indexOf(m_caption) < 0) {
        // The caption's parent is the group widget that holds it, so that widget's layout is the
        // one to leave. A caption without a parent has none.
        if (QLayout* former = m_caption->parentWidget() ? m_caption->parentWidget()->layout() : nullptr) {
            former->removeWidget(m_caption);
        }
        // In the folder column, index 1 falls between the folder row at 0 and the problem label.
        // In the switch group, count() appends it below the switch row.
        captionPlace->insertWidget(enabled ? 1 : captionPlace->count(), m_caption);
    }
    m_caption->setText(m_controller.caption());

    const std::optional<QString> folder = m_controller.voiceMemosFolder();
    m_folder->setFullText(folder ? displayPath(*folder) : QStringLiteral("—"));
    m_folder->setToolTip(folder.value_or(QString()));

    const std::optional<QString> problem = m_controller.watchProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    // Needs both: a problem that is not about permission shows its sentence without the button.
    m_showFolder->setVisible(problem.has_value() && m_controller.watchProblemIsPermission());
    // Hides the folder row, problem and button together while the watch is off, whatever was set
    // on them above.
    m_folderGroup->setVisible(enabled);
}

void JournalThisSettingsRows::recolour()
{
    const bool dark = StyleEnvironment::isDark(this);
    QPalette problemColours = m_problem->palette();
    // Changes one role in a copy of the label's palette. The label gets the resulting
    // PaletteChange, not this widget, so changeEvent() does not call back into here endlessly.
    problemColours.setColor(QPalette::WindowText, Palette::recordText().resolve(dark));
    m_problem->setPalette(problemColours);
}

void JournalThisSettingsRows::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        recolour();
    }
}

void JournalThisSettingsRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownBefore) {
        return;
    }
    // Set before the scroll check, so showing the widget again later never starts another scroll.
    m_shownBefore = true;
    if (!m_scrollsOnFirstShow) {
        return;
    }
    m_scrollPending = true;
    // With this widget as context, the timer's call is dropped if the widget is destroyed during
    // the delay.
    QTimer::singleShot(screenshotScrollDelayMs, this, [this] {
        m_scrollPending = false;
        scrollPageToBottom();
    });
}

void JournalThisSettingsRows::scrollPageToBottom()
{
    // Climbs to the nearest enclosing page and stops there, even if that page has no content yet;
    // outside a page nothing happens. The scroll maximum is read at this moment, so content that
    // grows afterwards is not followed.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* page = qobject_cast<SettingsPage*>(ancestor)) {
            if (page->widget()) {
                page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            }
            return;
        }
    }
}

} // namespace jg
