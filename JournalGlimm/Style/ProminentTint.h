#pragma once

class QAbstractButton;

namespace jg {

// The prominent button of a card or sheet: filled in the controls' tint and
// titled in the colour made for it. Stateless.
namespace ProminentTint {

// Tints the active and inactive colours; a disabled button keeps the
// style's own, so it still reads as disabled. Sets the palette only when it
// changes, so calling it from a palette change does not loop.
void apply(QAbstractButton& button, bool dark);

} // namespace ProminentTint

} // namespace jg
