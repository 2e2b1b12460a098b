#include "RenderedViews.h"

namespace jg::render {

// Factories, one file per view or family of views.
std::unique_ptr<QWidget> makePaperCardSample(const RenderContext& context);        // StyleSamples.cpp
std::unique_ptr<QWidget> makeNoticeCardSample(const RenderContext& context);       // StyleSamples.cpp
std::unique_ptr<QWidget> makeChipSample(const RenderContext& context);             // SmallViews.cpp
std::unique_ptr<QWidget> makeMoodSample(const RenderContext& context);             // SmallViews.cpp
std::unique_ptr<QWidget> makeDayHeaderSample(const RenderContext& context);        // SmallViews.cpp
std::unique_ptr<QWidget> makeStreakSample(const RenderContext& context);           // SmallViews.cpp
std::unique_ptr<QWidget> makeStylePickerLargeSample(const RenderContext& context); // SmallViews.cpp
std::unique_ptr<QWidget> makeStylePickerSmallSample(const RenderContext& context); // SmallViews.cpp

const std::vector<RenderedView>& renderedViews()
{
    static const std::vector<RenderedView> views = {
        {"paper-card", QSize(640, 300), makePaperCardSample},
        {"notice-card", QSize(520, 250), makeNoticeCardSample},
        {"chips", QSize(680, 150), makeChipSample},
        {"mood-chips", QSize(480, 170), makeMoodSample},
        {"day-header", QSize(320, 190), makeDayHeaderSample},
        {"streak-label", QSize(320, 230), makeStreakSample},
        {"style-picker-large", QSize(720, 230), makeStylePickerLargeSample},
        {"style-picker-small", QSize(520, 180), makeStylePickerSmallSample},
    };
    return views;
}

} // namespace jg::render
