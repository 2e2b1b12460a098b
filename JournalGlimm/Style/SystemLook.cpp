/*
 * Decides whether the application looks dark and whether motion is reduced, by layering the
 * application's own wishes over what the desktop settings portal reports. The two setters and the
 * portal's answers all pass through changeState, which compares the resolved values before and
 * after a change, so a signal goes out only when the outcome differs. A change of darkness also
 * rebuilds the application palette from the tokens of the current style. Before the portal
 * answers, the defaults stand in.
 */
#include "JournalGlimm/Style/SystemLook.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Style/Palette.h"
#include "Platform/Appearance/SettingsPortal.h"

#include <QApplication>
#include <QLatin1StringView>

namespace jg {

namespace {

constexpr QLatin1StringView appearanceGroup{"org.freedesktop.appearance"};
constexpr QLatin1StringView colorSchemeKey{"color-scheme"};
constexpr QLatin1StringView gnomeInterfaceGroup{"org.gnome.desktop.interface"};
constexpr QLatin1StringView animationsKey{"enable-animations"};

// The portal's color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint prefersDark = 1;

} // namespace

SystemLook::SystemLook(Options options, QObject* parent) : QObject(parent), m_options(options)
{
    // The signals are connected before the reads are asked for, so that no answer can be missed.
    // First answers and later changes share one slot, since both are handled alike. Without
    // followsDesktop the portal stays null and the defaults hold.
    if (m_options.followsDesktop) {
        m_portal = new SettingsPortal(this);
        connect(m_portal, &SettingsPortal::valueRead, this, &SystemLook::receiveDesktopValue);
        connect(m_portal, &SettingsPortal::settingChanged, this, &SystemLook::receiveDesktopValue);
        connect(m_portal, &SettingsPortal::readFailed, this, &SystemLook::receiveReadFailure);
        m_portal->read(appearanceGroup, colorSchemeKey);
        m_portal->read(gnomeInterfaceGroup, animationsKey);
    }
    // Applied at once from the values known now; a portal answer that changes the appearance
    // applies it again through changeState.
    applyApplicationPalette();
}

SystemLook::~SystemLook() = default;

bool SystemLook::isDark() const
{
    if (m_preferredColorScheme) {
        return *m_preferredColorScheme == ColorScheme::dark;
    }
    return m_desktopPrefersDark;
}

bool SystemLook::reducesMotion() const
{
    // The desktop reports animations on while this reports motion reduced, hence the negation. An
    // override of false still wins over a desktop with animations off.
    return m_reduceMotionOverride.value_or(!m_desktopAnimates);
}

void SystemLook::setPreferredColorScheme(std::optional<ColorScheme> scheme)
{
    changeState([&] { m_preferredColorScheme = scheme; });
}

void SystemLook::setReduceMotionOverride(std::optional<bool> reduce)
{
    changeState([&] { m_reduceMotionOverride = reduce; });
}

template <class Change> void SystemLook::changeState(Change&& change)
{
    // Resolved values are compared, not the raw members. With a preferred scheme of dark, a
    // desktop going from light to dark changes m_desktopPrefersDark but not isDark(), so nothing
    // is emitted.
    const bool wasDark = isDark();
    const bool wasReduced = reducesMotion();
    change();
    if (isDark() != wasDark) {
        // The palette goes first, so that slots of isDarkChanged already find the new one.
        applyApplicationPalette();
        emit isDarkChanged();
    }
    if (reducesMotion() != wasReduced) {
        emit reducesMotionChanged();
    }
}

void SystemLook::receiveDesktopValue(const QString& group, const QString& key, const QVariant& value)
{
    if (group == appearanceGroup && key == colorSchemeKey) {
        // Anything but 1 counts as light, including a value that does not convert to a number,
        // which toUInt gives as 0.
        changeState([&] { m_desktopPrefersDark = value.toUInt() == prefersDark; });
    } else if (group == gnomeInterfaceGroup && key == animationsKey) {
        changeState([&] { m_desktopAnimates = value.toBool(); });
    }
}

void SystemLook::receiveReadFailure(const QString& group, const QString& key, const QString& error)
{
    // What was assumed stays: light, with animations.
    jg::log(QStringLiteral("look: cannot read %1 %2 from the desktop settings portal (%3)")
                .arg(group, key, error));
}

QPalette SystemLook::applicationPalette(AppStyle style, bool dark)
{
    const StyleTokens& tokens = Palette::tokens(style);
    const auto pick = [dark](const ColorPair& pair) {
        return Palette::color(dark ? pair.dark : pair.light);
    };
    const QColor paper = pick(tokens.paper);
    const QColor paperDeep = pick(tokens.paperDeep);
    const QColor ink = pick(tokens.ink);
    const QColor inkSoft = pick(tokens.inkSoft);
    const QColor rule = pick(tokens.rule);
    const QColor tint = pick(tokens.controlTint);

    // Window text, window, light, dark, mid (the bevels of frames), text, base.
    QPalette palette(ink, paperDeep, paper, rule, rule, ink, paper);
    palette.setColor(QPalette::AlternateBase, paperDeep);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, paper);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::ToolTipBase, paper);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, inkSoft);
    palette.setColor(QPalette::Highlight, tint);
    palette.setColor(QPalette::HighlightedText, Palette::onControlTint().resolve(style, dark));
    palette.setColor(QPalette::Link, pick(tokens.accentText));
    palette.setColor(QPalette::LinkVisited, pick(tokens.accentText));
    // The role-wide setColor calls above write every colour group, so the disabled shades must
    // come after them or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, inkSoft);
    }
    return palette;
}

void SystemLook::applyApplicationPalette()
{
    if (!m_options.setsApplicationPalette ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const QPalette palette = applicationPalette(Palette::style(), isDark());
    // Setting a palette makes Qt notify the widgets, so an equal one is not set again.
    if (QApplication::palette() != palette) {
        QApplication::setPalette(palette);
    }
}

} // namespace jg
