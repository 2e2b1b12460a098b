#pragma once

#include <QFont>

namespace jg {

// The home page's text sizes beyond the shared type scale: the callout of
// hints and capsule buttons (12 px), in regular and medium weight.
namespace HomeFonts {

const QFont& callout();
const QFont& calloutMedium();

} // namespace HomeFonts

} // namespace jg
