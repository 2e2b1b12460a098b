/*
 * Turns constant per-style colour tables into the colours that views paint with. A token accessor
 * reaches a function-local static that reads one field from the three style tables and packs its
 * light and dark values into a single DynamicColor, so later calls return the same object. Mood
 * dots depend on the appearance alone, while rings also blend in the light ink of each style. The
 * style in force is a separate atomic with a change counter; as a colour already holds the values
 * for each style, setting the style rebuilds nothing here.
 */
#include "JournalGlimm/Style/Palette.h"

#include "JournalServices/Refiner/MoodVocabulary.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace jg::Palette {

namespace {

// Written from the GUI thread when the style settings change, read wherever
// colours resolve; relaxed atomics make that race-free at no cost per draw.
std::atomic<AppStyle> currentStyle{AppStyle::paper};
std::atomic<std::uint64_t> styleChanges{0};

// Every text drawn on a fill keeps 4.5:1 against it in each style and
// appearance: the record reds, the record bar (under its white-tinted
// capsules too), the control tint and the tones of chips are deep enough for
// that, which is why some of them sit a shade darker than their neighbours.
constexpr StyleTokens paperTokens{
    .paper = {0xFBF7F0, 0x221E2B},
    .paperDeep = {0xF3EDE3, 0x17151F},
    .ink = {0x2A2733, 0xEDE8F5},
    .inkSoft = {0x5F5972, 0xA9A2BA},
    .rule = {0xE4DCCF, 0x3A3550},
    .accent = {0x8A6FD8, 0xA991F0},
    .accentText = {0x6549BD, 0xA991F0},
    .accentFill = {0x6F55C8, 0xA991F0},
    .onAccentFill = {0xFFFFFF, 0x1E1B26},
    .warm = {0xF6A58F, 0xF2B49C},
    .record = {0xD34247, 0xCC4A4E},
    .recordDeep = {0xC5373D, 0xC13F44},
    .recordText = {0xB02A30, 0xF36E73},
    .recordBar = {0x8F2227, 0x912126},
    .gold = {0xE9C46A, 0xF0D27A},
    .sage = {0x2E6B48, 0x7CC79A},
    .selectionTint = {0x8A6FD8, 0xA991F0},
    .controlTint = {0x7F66C7, 0xA991F0},
};

// The dark control tint is deeper than the dark accent here, so onControlTint picks white on it in
// both appearances.
constexpr StyleTokens inkTokens{
    .paper = {0xF6F5F2, 0x1C2126},
    .paperDeep = {0xECEAE5, 0x14181C},
    .ink = {0x1F2328, 0xE8ECEF},
    .inkSoft = {0x575F6B, 0xA3ADB8},
    .rule = {0xD9D5CC, 0x2E363E},
    .accent = {0x1F8A8A, 0x4FC1C1},
    .accentText = {0x146868, 0x5ED1D1},
    .accentFill = {0x1C7E7E, 0x4FC1C1},
    .onAccentFill = {0xFFFFFF, 0x10171A},
    .warm = {0xD9A066, 0xE6B778},
    .record = {0xD83A3F, 0xCA4C50},
    .recordDeep = {0xC63237, 0xBC4045},
    .recordText = {0xAE2A2F, 0xF27C80},
    .recordBar = {0x8F2227, 0x912126},
    .gold = {0xC9A227, 0xE0BE4A},
    .sage = {0x266849, 0x7CCBA2},
    .selectionTint = {0x1F8A8A, 0x4FC1C1},
    .controlTint = {0x1C7E7E, 0x237F7F},
};

// The control tint is the same in both appearances, so the text colour derived from it is white in
// both.
constexpr StyleTokens midnightTokens{
    .paper = {0xF4EFE4, 0x1A2130},
    .paperDeep = {0xE9E2D3, 0x111726},
    .ink = {0x1B2233, 0xECE6D6},
    .inkSoft = {0x51596C, 0xA8AEBD},
    .rule = {0xD8CFBD, 0x2C3548},
    .accent = {0xB08D3C, 0xD4AE5A},
    .accentText = {0x6F5620, 0xE0BE6E},
    .accentFill = {0x8C6E2A, 0xD4AE5A},
    .onAccentFill = {0xFFFFFF, 0x141A2A},
    .warm = {0xC98F6A, 0xD8A684},
    .record = {0xC8403F, 0xC7503C},
    .recordDeep = {0xB63838, 0xB44633},
    .recordText = {0x9F2E2E, 0xF28C7A},
    .recordBar = {0x872626, 0x892525},
    .gold = {0xD4AE5A, 0xE8C878},
    .sage = {0x316047, 0x8CCBA6},
    .selectionTint = {0xB08D3C, 0xD4AE5A},
    .controlTint = {0x8C6E2A, 0x8C6E2A},
};

// The mood table: dot colours in light and dark, and the base of the ring.
struct MoodRow {
    // In each row below the light dot colour equals the ring base, but nothing ties the two: a
    // changed dot leaves its ring as it was.
    ColorPair dot;
    std::uint32_t ringBase;
};
// The rows are separate named constants because each is passed by reference as a template argument
// to dotColor and ringColor.
constexpr MoodRow calmRow{{0x8A6FD8, 0xA991F0}, 0x8A6FD8};
constexpr MoodRow happyRow{{0xE9C46A, 0xF0D27A}, 0xE9C46A};
constexpr MoodRow gratefulRow{{0xF6A58F, 0xF2B49C}, 0xF6A58F};
constexpr MoodRow angryRow{{0xE5484D, 0xF0575C}, 0xE5484D};
constexpr MoodRow sadRow{{0x7A9CC6, 0x7A9CC6}, 0x7A9CC6};
constexpr MoodRow anxiousRow{{0xD98B5F, 0xD98B5F}, 0xD98B5F};
constexpr MoodRow tiredRow{{0x9A8FA8, 0x9A8FA8}, 0x9A8FA8};

// Fixes the slots of the six-colour arrays: 0 and 1 are paper light and dark, 2 and 3 ink, 4 and 5
// midnight. The arrays carry no style names, so a reordering here would hand colours to the wrong
// style.
constexpr std::array<AppStyle, 3> styleOrder{AppStyle::paper, AppStyle::ink, AppStyle::midnight};

// Collects one field across the styles. The pointer to member selects the field, so a single loop
// serves each token without a switch.
DynamicColor token(ColorPair StyleTokens::*field)
{
    std::array<QColor, 6> values;
    for (std::size_t i = 0; i < styleOrder.size(); ++i) {
        const ColorPair pair = tokens(styleOrder[i]).*field;
        values[i * 2] = color(pair.light);
        values[i * 2 + 1] = color(pair.dark);
    }
    return DynamicColor(values);
}

// The field is a template argument, so each token gets its own instantiation and with it its own
// static. The language makes that initialisation happen once even if threads race to the first
// call, and the returned reference stays valid while statics live.
template <ColorPair StyleTokens::*field> const DynamicColor& tokenColor()
{
    static const DynamicColor made = token(field);
    return made;
}

// 0.65 of the base plus 0.35 of the ink, component by component in sRGB.
QColor blended(const QColor& base, const QColor& ink)
{
    // Calm on paper, red component: base 0x8A is 138 and ink 0x2A is 42, so 138 × 0.65 + 42 × 0.35
    // gives about 104.
    constexpr double toward = 0.35;
    const auto mix = [](double from, double to) {
        return from * (1 - toward) + to * toward;
    };
    return QColor::fromRgbF(float(mix(base.redF(), ink.redF())), float(mix(base.greenF(), ink.greenF())),
                            float(mix(base.blueF(), ink.blueF())));
}

// A ring colour: each style blends its own base toward its own light ink;
// in a dark appearance every ring is transparent.
template <class Base> DynamicColor ring(Base base)
{
    // Alpha 0 makes the dark ring vanish without callers having to test the appearance before they
    // draw it.
    const QColor transparent(0, 0, 0, 0);
    std::array<QColor, 6> values;
    for (std::size_t i = 0; i < styleOrder.size(); ++i) {
        const StyleTokens& table = tokens(styleOrder[i]);
        // The base is a callable taking the style's table, so a ring may start from a fixed mood
        // colour or from a token that differs by style.
        values[i * 2] = blended(color(base(table)), color(table.ink.light));
        values[i * 2 + 1] = transparent;
    }
    return DynamicColor(values);
}

template <const MoodRow& row> const DynamicColor& dotColor()
{
    // Built from a single light and dark pair, so a dot looks the same in each style, unlike its
    // ring.
    static const DynamicColor made = adaptive(row.dot.light, row.dot.dark);
    return made;
}

template <const MoodRow& row> const DynamicColor& ringColor()
{
    // The lambda ignores the table: the base is the mood's own in each style, and only the ink
    // blended into it differs.
    static const DynamicColor made = ring([](const StyleTokens&) { return row.ringBase; });
    return made;
}

// White reads on a deep fill, dark ink on a light one; the line between them
// is drawn on the fill's perceived brightness.
QColor textOn(const QColor& fill, const QColor& darkText)
{
    // The weights apply to the sRGB components as they are, without linearising them, so this is
    // an estimate for choosing a text colour and not a contrast ratio. Paper's light control tint
    // 0x7F66C7 gives about 0.45 and takes white; its dark one 0xA991F0 gives about 0.62 and takes
    // dark text. That second value lies close to the 0.6 limit, so a slightly deeper tint would
    // switch the text to white.
    const double luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return luminance > 0.6 ? darkText : QColor(Qt::white);
}

const DynamicColor& softRing()
{
    // For moods without a colour of their own: the base is the style's soft ink, so here both ends
    // of the blend change with the style.
    static const DynamicColor made = ring([](const StyleTokens& table) { return table.inkSoft.light; });
    return made;
}

} // namespace

AppStyle style()
{
    return currentStyle.load(std::memory_order_relaxed);
}

void setStyle(AppStyle style)
{
    // The exchange stores the style and returns the previous one in a single atomic step, so two
    // threads setting the same new style count one change, not two.
    if (currentStyle.exchange(style, std::memory_order_relaxed) != style) {
        styleChanges.fetch_add(1, std::memory_order_relaxed);
    }
}

std::uint64_t generation()
{
    return styleChanges.load(std::memory_order_relaxed);
}

const StyleTokens& tokens(AppStyle style)
{
    // Without a default label a compiler can warn when a style is added but not handled. Paper
    // leaves the switch and shares the final return with values outside the enum, so a reference
    // to a constant table always comes back.
    switch (style) {
    case AppStyle::ink:
        return inkTokens;
    case AppStyle::midnight:
        return midnightTokens;
    case AppStyle::paper:
        break;
    }
    return paperTokens;
}

QColor color(std::uint32_t rgb)
{
    // Takes the bytes from high to low: 0xD34247 gives red 211, green 66 and blue 71. Bits above
    // the lower 24 are masked off, so an alpha byte in the argument has no effect.
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

DynamicColor adaptive(std::uint32_t light, std::uint32_t dark)
{
    return DynamicColor(color(light), color(dark));
}

QColor withOpacity(QColor color, double opacity)
{
    // Half opacity on a colour with alpha 0.5 gives 0.25. The clamp keeps the result from rising
    // above the alpha the colour came with. The parameter is a copy, so the caller's colour stays
    // unchanged.
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

const DynamicColor& paper()
{
    return tokenColor<&StyleTokens::paper>();
}
const DynamicColor& paperDeep()
{
    return tokenColor<&StyleTokens::paperDeep>();
}
const DynamicColor& ink()
{
    return tokenColor<&StyleTokens::ink>();
}
const DynamicColor& inkSoft()
{
    return tokenColor<&StyleTokens::inkSoft>();
}
const DynamicColor& rule()
{
    return tokenColor<&StyleTokens::rule>();
}
const DynamicColor& accent()
{
    return tokenColor<&StyleTokens::accent>();
}
const DynamicColor& accentText()
{
    return tokenColor<&StyleTokens::accentText>();
}
const DynamicColor& accentFill()
{
    return tokenColor<&StyleTokens::accentFill>();
}
const DynamicColor& onAccentFill()
{
    return tokenColor<&StyleTokens::onAccentFill>();
}
const DynamicColor& warm()
{
    return tokenColor<&StyleTokens::warm>();
}
const DynamicColor& record()
{
    return tokenColor<&StyleTokens::record>();
}
const DynamicColor& recordDeep()
{
    return tokenColor<&StyleTokens::recordDeep>();
}
const DynamicColor& recordText()
{
    return tokenColor<&StyleTokens::recordText>();
}
const DynamicColor& recordBar()
{
    return tokenColor<&StyleTokens::recordBar>();
}
const DynamicColor& gold()
{
    return tokenColor<&StyleTokens::gold>();
}
const DynamicColor& sage()
{
    return tokenColor<&StyleTokens::sage>();
}
const DynamicColor& selectionTint()
{
    return tokenColor<&StyleTokens::selectionTint>();
}
const DynamicColor& controlTint()
{
    return tokenColor<&StyleTokens::controlTint>();
}

const DynamicColor& onControlTint()
{
    // Derived from the control tints and not stored in the tables, so a changed tint gets its
    // matching text colour without a second edit.
    static const DynamicColor made = [] {
        std::array<QColor, 6> values;
        for (std::size_t i = 0; i < styleOrder.size(); ++i) {
            const StyleTokens& table = tokens(styleOrder[i]);
            // The light ink also serves the dark appearance: the dark text has to be dark on a
            // pale tint, and the table's dark ink is itself pale.
            const QColor darkText = color(table.ink.light);
            values[i * 2] = textOn(color(table.controlTint.light), darkText);
            values[i * 2 + 1] = textOn(color(table.controlTint.dark), darkText);
        }
        return DynamicColor(values);
    }();
    return made;
}

const DynamicColor& moodCalm()
{
    return dotColor<calmRow>();
}
const DynamicColor& moodHappy()
{
    return dotColor<happyRow>();
}
const DynamicColor& moodGrateful()
{
    return dotColor<gratefulRow>();
}
const DynamicColor& moodAngry()
{
    return dotColor<angryRow>();
}
const DynamicColor& moodSad()
{
    return dotColor<sadRow>();
}
const DynamicColor& moodAnxious()
{
    return dotColor<anxiousRow>();
}
const DynamicColor& moodTired()
{
    return dotColor<tiredRow>();
}

// Normalises the text to a key, then searches the table for it. The result holds its two colours
// by value.
MoodColors moodColors(const std::optional<QString>& mood)
{
    struct Entry {
        const char* key;
        const DynamicColor& (*dot)();
        const DynamicColor& (*ring)();
    };
    // Holds functions and not colours, so a mood's colours are made only when that mood is first
    // asked for.
    static const Entry entries[] = {
        {"calm", moodCalm, ringColor<calmRow>},
        {"happy", moodHappy, ringColor<happyRow>},
        {"grateful", moodGrateful, ringColor<gratefulRow>},
        {"sad", moodSad, ringColor<sadRow>},
        {"anxious", moodAnxious, ringColor<anxiousRow>},
        {"tired", moodTired, ringColor<tiredRow>},
        {"angry", moodAngry, ringColor<angryRow>},
    };
    if (const std::optional<QString> key = MoodVocabulary::normalize(mood)) {
        for (const Entry& entry : entries) {
            if (*key == QLatin1StringView(entry.key)) {
                return {entry.dot(), entry.ring()};
            }
        }
    }
    // Reached both when there is no key and when the key has no row, so a new word in the
    // vocabulary shows in soft ink until it gets an entry here.
    return {inkSoft(), softRing()};
}

} // namespace jg::Palette
