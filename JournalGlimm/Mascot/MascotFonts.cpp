/*
 * Builds a serif font sized in pixels; the style hint steers the fallback if the family is
 * missing.
 */
#include "JournalGlimm/Mascot/MascotFonts.h"

namespace jg {

QFont MascotFonts::serif(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace jg
