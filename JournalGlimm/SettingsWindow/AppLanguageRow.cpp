/*
 * Lets the user pick the interface language and offers a restart when the pick differs from what
 * is running. A pick travels from the picker through choose() into the settings, whose change
 * signal brings refresh() round to update the picker, the relaunch line and the button. The
 * widgets therefore never hold the choice themselves, and a change made elsewhere shows up the
 * same way. The relaunch line is worded by textIn(), which can read from a language other than the
 * running one.
 */
#include "JournalGlimm/SettingsWindow/AppLanguageRow.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// These stay English keys rather than translated text, because their language depends on the
// current choice and is settled at each refresh().
const QString relaunchToApply = QStringLiteral("Relaunch to apply");
const QString relaunchNow = QStringLiteral("Relaunch now");

// The circling arrow before the message: decoration only, the message says
// it all.
class RelaunchSymbol final : public QWidget {
public:
    RelaunchSymbol()
    {
        AccessibleDecoration::hide(this);
        setFixedSize(AppLanguageRow::symbolSide, AppLanguageRow::symbolSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved on each paint, so a repaint after a switch between light and dark
        // picks up the right one.
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("arrow.clockwise"),
                       Palette::accentText().resolve(StyleEnvironment::isDark(this)));
    }
};

// The language a choice stands for; the system's list decides for "System".
QString languageOf(AppLanguage choice)
{
    // Only the "System" choice brings the system's preferred languages along; an explicit choice
    // resolves without them.
    return L10n::resolve(choice, choice == AppLanguage::system
                                     ? std::optional<QStringList>(L10n::systemPreferredLanguages())
                                     : std::nullopt);
}

} // namespace

AppLanguageRow::AppLanguageRow(AppModel& model, QStringList arguments, Relaunch relaunch, QWidget* parent)
    : QWidget(parent), m_model(model), m_arguments(std::move(arguments)), m_relaunch(std::move(relaunch)),
      m_picker(new SettingsMenuPicker(L10n::string(QStringLiteral("App language")))), m_line(new QWidget),
      m_message(new TokenLabel(Palette::inkSoft(), Typography::small())), m_relaunchButton(new QPushButton),
      m_lineFade(nullptr)
{
    for (const AppLanguage choice : AppLanguages::allCases) {
        // The raw value travels with the option and comes back through the chosen signal, where
        // choose() turns it into an enum value again.
        m_picker->addOption(optionText(choice), AppLanguages::rawValue(choice));
    }
    connect(m_picker, &SettingsMenuPicker::chosen, this, &AppLanguageRow::choose);

    m_message->setTextFormat(Qt::PlainText);
    m_relaunchButton->setAttribute(Qt::WA_MacSmallSize);
    connect(m_relaunchButton, &QPushButton::clicked, this, [this] {
        if (m_relaunch) {
            // The arguments are handed over as stored; an empty callback makes the button do
            // nothing instead of throwing.
            m_relaunch(m_arguments);
        }
    });
    auto* line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(lineSpacing);
    line->addWidget(new RelaunchSymbol, 0, Qt::AlignVCenter);
    line->addWidget(m_message, 0, Qt::AlignVCenter);
    // Spacer items get no layout spacing of their own: the least gap between
    // the message and the button is the spacer's least width plus the
    // spacing on both of its sides.
    line->addSpacing(minimumSpacerWidth + lineSpacing);
    line->addStretch(1);
    line->addWidget(m_relaunchButton, 0, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addWidget(new SettingsRow(L10n::string(QStringLiteral("App language")), m_picker));
    stack->addWidget(m_line);
    m_lineFade = new Fade(m_line, Motion::quickFade, QEasingCurve::OutCubic);

    connect(&model.settings(), &AppSettings::appLanguageChanged, this, &AppLanguageRow::refresh);
    connect(&model.recorderStatus(), &RecorderStatus::stateChanged, this, &AppLanguageRow::refresh);
    // Comes last because it uses the picker's options, the line's widgets and the fade, which is
    // null until just above.
    refresh();
}

QString AppLanguageRow::optionText(AppLanguage choice)
{
    switch (choice) {
    case AppLanguage::system:
        return L10n::string(QStringLiteral("System"));
    case AppLanguage::id:
        return QStringLiteral("Bahasa Indonesia");
    case AppLanguage::en:
        return QStringLiteral("English");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new language lacks a case.
    return QString();
}

QString AppLanguageRow::textIn(AppLanguage choice, const QString& key)
{
    const QString language = languageOf(choice);
    if (language == L10n::language()) {
        return L10n::string(key);
    }
    // With English running and Indonesian chosen, the Indonesian table is searched for the English
    // key; a missing entry gives the English text back.
    return L10n::table(language).value(key, key);
}

void AppLanguageRow::refresh()
{
    const AppLanguage choice = m_model.settings().appLanguage();
    m_picker->setSelection(AppLanguages::rawValue(choice));
    m_picker->setLabel(optionText(choice));

    const bool needsRelaunch = L10n::needsRelaunch(choice);
    // The wording changes only while the line is needed, so a line on its way out keeps its last
    // words instead of switching language.
    if (needsRelaunch) {
        m_message->setText(textIn(choice, relaunchToApply));
        m_relaunchButton->setText(textIn(choice, relaunchNow));
    }
    // Restarting is allowed only while the recorder is idle, so this button cannot cut into a
    // recording. The state signal connected in the constructor enables it again.
    m_relaunchButton->setEnabled(m_model.recorderStatus().state() == RecorderStatus::State::idle);
    // A row not on screen yet shows the line at once.
    m_lineFade->setShown(needsRelaunch);
}

void AppLanguageRow::choose(const QVariant& value)
{
    // A value that names no known language leaves the setting untouched. The picker is not updated
    // here; that follows from the settings' signal.
    if (const std::optional<AppLanguage> choice = AppLanguages::fromRawValue(value.toString())) {
        m_model.settings().setAppLanguage(*choice);
    }
}

} // namespace jg
