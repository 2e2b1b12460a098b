#pragma once

#include "JournalGlimm/Style/ColorPair.h"

namespace jg {

// The colour table of one visual style: what every view paints with.
struct StyleTokens {
    ColorPair paper;         // page, card, sheet and toast backgrounds
    ColorPair paperDeep;     // deeper, secondary backgrounds (panels, tiles, settings)
    ColorPair ink;           // primary text
    ColorPair inkSoft;       // secondary text and icons
    ColorPair rule;          // lines, borders, bar tracks
    ColorPair accent;        // accent marks and icons
    ColorPair accentText;    // accent-coloured text and links
    ColorPair accentFill;    // filled primary buttons and chips
    ColorPair onAccentFill;  // text and icons on accentFill
    ColorPair warm;          // warm highlights (level meter, voice wave)
    ColorPair record;        // the recording red (record button, status dot)
    ColorPair recordDeep;    // the record button's deeper red
    ColorPair recordText;    // warning and error text
    ColorPair recordBar;     // the recording bar and failure cards
    ColorPair gold;          // stars, streaks, highlights
    ColorPair sage;          // positive states (granted, done, exported)
    ColorPair selectionTint; // the selected entry row
    ColorPair controlTint;   // tint of standard controls

    bool operator==(const StyleTokens&) const = default;
};

} // namespace jg
