#pragma once

#include "JournalGlimm/Style/DynamicColor.h"

#include <QFont>

namespace jg {

// The type scale of every view: seven fonts, each made once at first use and
// shared. Sizes are pixel sizes (the design's points are device-independent
// pixels; a point size would come out a third larger at 96 dpi). The serif
// fonts use DejaVu Serif with a serif hint, so another serif stands in where it
// is missing; the others use DejaVu Sans, whose digits all have one width, so
// clocks and counts do not jiggle (Qt has no switch for tabular figures).
namespace Typography {

enum class Design { sans, serif };

// The system font at a fixed design size, for the few places the design asks
// for one outside the scale (a picker's names, a badge's check). The size is
// in device-independent pixels; a half-pixel size is drawn at the next pixel.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal, Design design = Design::sans);
// The regular serif at a design size, in italics: moods, questions, summaries
// and placeholders set in the journal's own voice.
QFont serifItalic(double size);

const QFont& dayNumber(); // 44 px light serif: the day headers
const QFont& rowTitle();  // 13.5 px (drawn at 14) semibold serif: titles of entry rows
const QFont& quote();     // 15 px italic serif: subtitle lines of onboarding and the style chooser
const QFont& meta();      // 13 px: secondary lines of sheets, the entry page and the tag manager
const QFont& small();     // 11 px: captions and secondary text
const QFont& caps();      // 12 px semibold: the small-caps labels (through journalCaps)
const QFont& chip();      // 11.5 px (drawn at 12) medium: chips, pills and tag capsules

// The small-caps label style: caps with 1 px of letter spacing, in inkSoft.
// A caller may paint it in another colour (the reflection body does).
struct CapsStyle {
    const QFont& font;
    const DynamicColor& color;
};
CapsStyle journalCaps();

} // namespace Typography

} // namespace jg
