/*
 * Each value lives as a dynamic property on the widget that set it, and a read climbs the parent
 * chain until it finds one, so nothing is copied to children and a reparented widget picks up its
 * new surroundings on the next read. isDark() builds on that walk and falls back to the one
 * process-wide look, which also answers for motion.
 */
#include "JournalGlimm/Style/StyleEnvironment.h"

#include "JournalGlimm/Style/SystemLook.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace jg::StyleEnvironment {

namespace {

// Dynamic properties: a widget carries a value only where it was set.
constexpr char appStyleProperty[] = "jg.appStyle";
constexpr char colorSchemeProperty[] = "jg.colorScheme";

QPointer<const SystemLook>& installedLook()
{
    // QPointer turns null when the look is destroyed, so later readers get the defaults, light and
    // with motion, instead of a dangling pointer.
    static QPointer<const SystemLook> look;
    return look;
}

QVariant nearest(const QWidget* widget, const char* property)
{
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        // Asked at every frame of an animated view: a widget without dynamic
        // properties is passed without looking its class's properties up by
        // name.
        if (at->dynamicPropertyNames().isEmpty()) {
            continue;
        }
        QVariant value = at->property(property);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

} // namespace

void setAppStyle(QWidget* widget, AppStyle style)
{
    widget->setProperty(appStyleProperty, int(style));
}

AppStyle appStyle(const QWidget* widget)
{
    const QVariant value = nearest(widget, appStyleProperty);
    return value.isValid() ? AppStyle(value.toInt()) : AppStyle::paper;
}

void setColorScheme(QWidget* widget, std::optional<ColorScheme> scheme)
{
    // An invalid QVariant removes the dynamic property, so nearest() climbs past this widget to an
    // ancestor's scheme again.
    widget->setProperty(colorSchemeProperty, scheme ? QVariant(int(*scheme)) : QVariant());
}

std::optional<ColorScheme> colorScheme(const QWidget* widget)
{
    const QVariant value = nearest(widget, colorSchemeProperty);
    return value.isValid() ? std::optional(ColorScheme(value.toInt())) : std::nullopt;
}

bool isDark(const QWidget* widget)
{
    if (const std::optional<ColorScheme> scheme = colorScheme(widget)) {
        return *scheme == ColorScheme::dark;
    }
    const SystemLook* look = installedLook();
    return look != nullptr && look->isDark();
}

bool reducesMotion()
{
    const SystemLook* look = installedLook();
    return look != nullptr && look->reducesMotion();
}

const SystemLook* systemLook()
{
    return installedLook();
}

void setSystemLook(const SystemLook* look)
{
    installedLook() = look;
}

} // namespace jg::StyleEnvironment
