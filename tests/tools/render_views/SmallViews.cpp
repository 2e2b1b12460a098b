// Samples of the small shared views: chips in every tone, mood chips, the day
// header, streak labels and the style picker in both sizes.
#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/DayHeader.h"
#include "JournalGlimm/Style/MoodChip.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Streak.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "JournalGlimm/Style/Typography.h"
#include "RenderedViews.h"

#include <QHBoxLayout>
#include <QTimeZone>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// A paper card holding rows of views, each row laid out left to right.
std::unique_ptr<QWidget> cardOfRows(const QList<QList<QWidget*>>& rows, int spacing = 10)
{
    // The page is owned here until it is returned. The widgets in the rows arrive without parents
    // and end up under the card through the layouts.
    auto page = std::make_unique<QWidget>();
    QVBoxLayout* column = paperCardColumn(*page);
    for (const QList<QWidget*>& widgets : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(spacing);
        for (QWidget* widget : widgets) {
            // Centred, so a low widget sits on the middle line of a taller neighbour and is not
            // stretched to the row's height.
            row->addWidget(widget, 0, Qt::AlignVCenter);
        }
        // The stretch takes the spare width, so the widgets gather at the left.
        row->addStretch();
        // The row has no parent while it is being filled; adding it to the column passes its
        // widgets on to the widget that the column lays out.
        column->addLayout(row);
    }
    return page;
}

} // namespace

std::unique_ptr<QWidget> makeChipSample(const RenderContext&)
{
    using Tone = ChipView::Tone;
    // The first row goes through all four tones. The second repeats three of them with a symbol
    // name, and its last chip has a text long enough to test the width.
    return cardOfRows({
        {new ChipView(QStringLiteral("Transcribing…"), Tone::violet, true),
         new ChipView(QStringLiteral("Failed"), Tone::red),
         new ChipView(QStringLiteral("Synced"), Tone::green, false, QStringLiteral("checkmark")),
         new ChipView(QStringLiteral("Paused"), Tone::gray)},
        {new ChipView(QStringLiteral("Undo re-tidy \u00B7 27s"), Tone::violet, false,
                      QStringLiteral("arrow.uturn.backward")),
         new ChipView(QStringLiteral("Recording"), Tone::red, false, QStringLiteral("mic.fill")),
         new ChipView(QStringLiteral("Long recording — writing it may take a few minutes"), Tone::gray, false,
                      QStringLiteral("hourglass"))},
    });
}

std::unique_ptr<QWidget> makeMoodSample(const RenderContext&)
{
    // The dots are collected first because the whole list becomes one row, the third.
    QList<QWidget*> dots;
    // The names are plain ASCII, so fromLatin1 turns them into the same text.
    for (const char* mood : {"calm", "happy", "grateful", "sad", "anxious", "tired", "angry", "neutral"}) {
        dots.append(new MoodDotShape(QString::fromLatin1(mood), 10));
    }
    // Besides names from the list above, the chips get words outside it ("senang", "rainy day")
    // and one that differs in case ("Sad"), to show how such moods are drawn.
    return cardOfRows({
        {new MoodChip(QStringLiteral("happy")), new MoodChip(QStringLiteral("senang")),
         new MoodChip(QStringLiteral("calm")), new MoodChip(QStringLiteral("Sad"))},
        {new MoodChip(QStringLiteral("anxious")), new MoodChip(QStringLiteral("tired")),
         new MoodChip(QStringLiteral("angry")), new MoodChip(QStringLiteral("rainy day"))},
        dots,
    });
}

std::unique_ptr<QWidget> makeDayHeaderSample(const RenderContext& context)
{
    // The 5th of the clock's own month, at 8:00 UTC: a clock on the 17th gives a second header
    // twelve days earlier, with a one-digit day. On the 5th itself both headers show the same day.
    const QDateTime fifth(QDate(context.now.date().year(), context.now.date().month(), 5), QTime(8, 0),
                          QTimeZone::utc());
    return cardOfRows(
        {{new DayHeader(context.now, QTimeZone::utc())}, {new DayHeader(fifth, QTimeZone::utc())}});
}

std::unique_ptr<QWidget> makeStreakSample(const RenderContext&)
{
    QList<QList<QWidget*>> rows;
    // The pairs cover different numbers, equal ones and a zero in first place, each of which may
    // be worded differently.
    for (const Insights::Streak streak :
         {Insights::Streak{3, 7}, Insights::Streak{1, 1}, Insights::Streak{0, 5}, Insights::Streak{0, 1}}) {
        // Insights::Streak holds the numbers, and the unqualified Streak words them. There may be
        // no sentence for a pair; the label then gets an empty text and the row stays.
        rows.append({new StreakLabel(Streak::sentence(streak).value_or(QString()))});
    }
    // This text is written out by hand, so it does not follow a change in Streak::sentence. It
    // shows the label with a size and font of its own.
    rows.append({new StreakLabel(QStringLiteral("12-day streak \u00B7 best 30"), 16,
                                 Typography::systemFont(15, QFont::Medium))});
    return cardOfRows(rows);
}

// Takes a size besides the context, so it does not fit ViewFactory; the two functions below fix
// that argument. The picker's callback does nothing, as the style is set by the render.
std::unique_ptr<QWidget> makeStylePickerSample(const RenderContext& context, bool large)
{
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 16, 16, 16);
    // Holds the picker at the top when the render is taller than the picker needs.
    column->setAlignment(Qt::AlignTop);
    // The style in force is selected, so each render shows another card chosen.
    column->addWidget(new StylePicker(context.style, large, [](AppStyle) {}));
    return page;
}

std::unique_ptr<QWidget> makeStylePickerLargeSample(const RenderContext& context)
{
    return makeStylePickerSample(context, true);
}

std::unique_ptr<QWidget> makeStylePickerSmallSample(const RenderContext& context)
{
    return makeStylePickerSample(context, false);
}

} // namespace jg::render
