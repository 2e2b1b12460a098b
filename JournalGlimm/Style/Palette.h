#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/StyleTokens.h"

#include <cstdint>
#include <optional>
#include <QColor>
#include <QString>

namespace jg {

// Every colour the views paint with. Each token colour is made once, at first
// use, and keeps following the style and the appearance (DynamicColor), so a
// change of either recolours the interface without re-creating any view
// state.
namespace Palette {

// The style whose table the token colours use: paper until set. AppSettings
// publishes the style in force here (it is an AppSettings::StylePublisher).
AppStyle style();
// Counts every change of the style; setting the current style again counts
// nothing. Observers and self-tests watch it; colours never read it.
void setStyle(AppStyle style);
std::uint64_t generation();

// The constant table of a style.
const StyleTokens& tokens(AppStyle style);

// The colour of a 0xRRGGBB value, opaque.
QColor color(std::uint32_t rgb);
// A colour that is `light` in a light appearance and `dark` in a dark one,
// whatever the style.
DynamicColor adaptive(std::uint32_t light, std::uint32_t dark);
// `color` at `opacity` (0…1), multiplied into the opacity it already has.
QColor withOpacity(QColor color, double opacity);

// The 18 tokens.
const DynamicColor& paper();
const DynamicColor& paperDeep();
const DynamicColor& ink();
const DynamicColor& inkSoft();
const DynamicColor& rule();
const DynamicColor& accent();
const DynamicColor& accentText();
const DynamicColor& accentFill();
const DynamicColor& onAccentFill();
const DynamicColor& warm();
const DynamicColor& record();
const DynamicColor& recordDeep();
const DynamicColor& recordText();
const DynamicColor& recordBar();
const DynamicColor& gold();
const DynamicColor& sage();
const DynamicColor& selectionTint();
const DynamicColor& controlTint();

// Text and icons on a fill of controlTint (prominent buttons, the highlighted
// row of a list): white on a deep tint, the style's light ink on a light one.
const DynamicColor& onControlTint();

// The dot colours of the seven coloured moods.
const DynamicColor& moodCalm();
const DynamicColor& moodHappy();
const DynamicColor& moodGrateful();
const DynamicColor& moodAngry();
const DynamicColor& moodSad();
const DynamicColor& moodAnxious();
const DynamicColor& moodTired();

// A mood dot's colour and the ring drawn around it. Rings are the mood's base
// blended 35 % toward the style's light ink, and fully transparent in a dark
// appearance, where rings are not drawn.
struct MoodColors {
    DynamicColor color;
    DynamicColor ring;
};
// Any text naming a mood in English or Indonesian; "neutral", an unknown mood
// and no mood give inkSoft with the soft ring.
MoodColors moodColors(const std::optional<QString>& mood);

} // namespace Palette

} // namespace jg
