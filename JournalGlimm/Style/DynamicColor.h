#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <array>
#include <QColor>

namespace jg {

// A colour that follows the visual style and the appearance: it holds its six
// values (three styles × light and dark), made once, and picks one each time
// it is drawn from the palette's current style and whether the view that
// draws is dark. Picking converts nothing and allocates nothing, so views may
// resolve colours freely inside paint events.
class DynamicColor {
public:
    // Values in the order paper light, paper dark, ink light, ink dark,
    // midnight light, midnight dark.
    explicit DynamicColor(const std::array<QColor, 6>& values) : m_values(values) {}
    // The same light and dark value in every style.
    DynamicColor(const QColor& light, const QColor& dark) : m_values{light, dark, light, dark, light, dark} {}

    // The value under Palette::style() at this moment.
    const QColor& resolve(bool dark) const;
    const QColor& resolve(AppStyle style, bool dark) const
    {
        return m_values[static_cast<std::size_t>(style) * 2 + (dark ? 1 : 0)];
    }

    bool operator==(const DynamicColor&) const = default;

private:
    std::array<QColor, 6> m_values;
};

} // namespace jg
