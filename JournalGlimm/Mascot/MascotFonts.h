#pragma once

#include <QFont>

namespace jg {

// The fonts of the texts around the mascot (companion names, the speech
// bubble): the system's serif at a fixed size.
namespace MascotFonts {

QFont serif(int pixelSize, QFont::Weight weight);

} // namespace MascotFonts

} // namespace jg
