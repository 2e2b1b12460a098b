#pragma once

#include <QFont>

namespace jg {

// The home page's text sizes beyond the shared type scale.
namespace HomeFonts {

// The callout of hints, capsule buttons and notices (12 px), in regular and
// medium weight.
const QFont& callout();
const QFont& calloutMedium();
// The daily prompt: 17 px italic serif.
const QFont& prompt();
// The links to entries: 14 px serif.
const QFont& entryLink();
// The quiet serif lines beside them (welcome, "On this day in"): 14 px italic serif.
const QFont& entryNote();
// "Write instead": 12.5 px medium.
const QFont& writeInstead();
// The week's statistics: 11.5 px.
const QFont& stats();
// The buttons of notices: 13 px.
const QFont& button();

} // namespace HomeFonts

} // namespace jg
