#include "JournalGlimm/Style/Typography.h"

#include "JournalGlimm/Style/Palette.h"

#include <cmath>
#include <QLatin1StringView>

namespace jg::Typography {

namespace {

struct FontSpec {
    double size; // in device-independent pixels, as designed
    QFont::Weight weight;
    Design design;
    bool italic;
};

constexpr FontSpec dayNumberSpec{44, QFont::Light, Design::serif, false};
constexpr FontSpec rowTitleSpec{13.5, QFont::DemiBold, Design::serif, false};
constexpr FontSpec quoteSpec{15, QFont::Normal, Design::serif, true};
constexpr FontSpec metaSpec{13, QFont::Normal, Design::sans, false};
constexpr FontSpec smallSpec{11, QFont::Normal, Design::sans, false};
constexpr FontSpec capsSpec{12, QFont::DemiBold, Design::sans, false};
constexpr FontSpec chipSpec{11.5, QFont::Medium, Design::sans, false};

QFont made(const FontSpec& spec)
{
    QFont font = systemFont(spec.size, spec.weight, spec.design);
    font.setItalic(spec.italic);
    return font;
}

// Fonts are kept for the life of the process and deliberately never
// destroyed: a static QFont torn down after the application object would
// touch Qt's font cache after it is gone.
template <const FontSpec& spec> const QFont& shared()
{
    static const QFont* const font = new QFont(made(spec));
    return *font;
}

} // namespace

QFont systemFont(double size, QFont::Weight weight, Design design)
{
    QFont font;
    if (design == Design::serif) {
        font.setFamily(QStringLiteral("DejaVu Serif"));
        font.setStyleHint(QFont::Serif);
    } else {
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
    }
    // QFont takes whole pixels: a half-pixel design size rounds up.
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QFont serifItalic(double size)
{
    QFont font = systemFont(size, QFont::Normal, Design::serif);
    font.setItalic(true);
    return font;
}

const QFont& dayNumber()
{
    return shared<dayNumberSpec>();
}
const QFont& rowTitle()
{
    return shared<rowTitleSpec>();
}
const QFont& quote()
{
    return shared<quoteSpec>();
}
const QFont& meta()
{
    return shared<metaSpec>();
}
const QFont& small()
{
    return shared<smallSpec>();
}
const QFont& caps()
{
    return shared<capsSpec>();
}
const QFont& chip()
{
    return shared<chipSpec>();
}

CapsStyle journalCaps()
{
    static const QFont* const font = [] {
        auto* spaced = new QFont(caps());
        spaced->setLetterSpacing(QFont::AbsoluteSpacing, 1);
        return spaced;
    }();
    return {*font, Palette::inkSoft()};
}

} // namespace jg::Typography
