#include "JournalGlimm/Home/HomeFonts.h"

#include "JournalGlimm/Style/Typography.h"

namespace jg {

namespace {

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

} // namespace

const QFont& HomeFonts::callout()
{
    static const QFont* const font = new QFont(Typography::systemFont(12));
    return *font;
}

const QFont& HomeFonts::calloutMedium()
{
    static const QFont* const font = new QFont(Typography::systemFont(12, QFont::Medium));
    return *font;
}

const QFont& HomeFonts::prompt()
{
    static const QFont* const font =
        new QFont(italic(Typography::systemFont(17, QFont::Normal, Typography::Design::serif)));
    return *font;
}

const QFont& HomeFonts::entryLink()
{
    static const QFont* const font =
        new QFont(Typography::systemFont(14, QFont::Normal, Typography::Design::serif));
    return *font;
}

const QFont& HomeFonts::entryNote()
{
    static const QFont* const font =
        new QFont(italic(Typography::systemFont(14, QFont::Normal, Typography::Design::serif)));
    return *font;
}

const QFont& HomeFonts::writeInstead()
{
    static const QFont* const font = new QFont(Typography::systemFont(12.5, QFont::Medium));
    return *font;
}

const QFont& HomeFonts::stats()
{
    static const QFont* const font = new QFont(Typography::systemFont(11.5));
    return *font;
}

const QFont& HomeFonts::button()
{
    static const QFont* const font = new QFont(Typography::systemFont(13));
    return *font;
}

} // namespace jg
