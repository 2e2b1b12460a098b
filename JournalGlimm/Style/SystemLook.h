#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <optional>
#include <QObject>
#include <QPalette>
#include <QVariant>

namespace jg {

class SettingsPortal;

// The appearance the application paints in, one observed object that every
// view reads: whether it is dark and whether motion is reduced.
//
// Dark: the colour scheme the application prefers (the "--appearance" launch
// option, else the appearance setting) when there is one; otherwise the
// desktop's colour scheme from the XDG settings portal, followed live; with
// no portal, light. Reduce motion: the test override when set, else GNOME's
// animation switch through the same portal (animations off: reduced).
//
// It also sets the application palette from the style's tokens, so plain Qt
// controls and dialogs match the style and appearance.
class SystemLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool reducesMotion READ reducesMotion NOTIFY reducesMotionChanged)

public:
    struct Options {
        // Off: the desktop is not asked at all (renders, tools and tests that
        // must not reach the session bus); it counts as light with motion.
        bool followsDesktop = true;
        bool setsApplicationPalette = true;
    };

    explicit SystemLook(Options options, QObject* parent = nullptr);
    ~SystemLook() override;

    SystemLook(const SystemLook&) = delete;
    SystemLook& operator=(const SystemLook&) = delete;

    bool isDark() const;
    ColorScheme colorScheme() const { return isDark() ? ColorScheme::dark : ColorScheme::light; }
    bool reducesMotion() const;
    // The desktop's own wish, whatever the application prefers (light until
    // the portal answers, and without one).
    bool desktopPrefersDark() const { return m_desktopPrefersDark; }

    // The application's preferred scheme; none follows the desktop.
    std::optional<ColorScheme> preferredColorScheme() const { return m_preferredColorScheme; }
    void setPreferredColorScheme(std::optional<ColorScheme> scheme);

    // Forces reduce motion on or off (tests and self-tests); none follows
    // the desktop.
    std::optional<bool> reduceMotionOverride() const { return m_reduceMotionOverride; }
    void setReduceMotionOverride(std::optional<bool> reduce);

    // The application palette of a style in an appearance: window from
    // paperDeep, base and button from paper, text from ink, highlight from
    // controlTint.
    static QPalette applicationPalette(AppStyle style, bool dark);

public slots:
    // Sets the application palette for Palette::style() and the current
    // appearance (when the options allow). Runs by itself when the
    // appearance changes; the application also calls it after a change of
    // style.
    void applyApplicationPalette();

signals:
    void isDarkChanged();
    void reducesMotionChanged();

private:
    void receiveDesktopValue(const QString& group, const QString& key, const QVariant& value);
    void receiveReadFailure(const QString& group, const QString& key, const QString& error);
    // Runs `change` and tells observers of what it really changed.
    template <class Change> void changeState(Change&& change);

    Options m_options;
    SettingsPortal* m_portal = nullptr;
    std::optional<ColorScheme> m_preferredColorScheme;
    std::optional<bool> m_reduceMotionOverride;
    bool m_desktopPrefersDark = false;
    bool m_desktopAnimates = true;
};

} // namespace jg
