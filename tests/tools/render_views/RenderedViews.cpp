#include "RenderedViews.h"

namespace jg::render {

// Factories, one file per view or family of views.
std::unique_ptr<QWidget> makePaperCardSample(const RenderContext& context);  // StyleSamples.cpp
std::unique_ptr<QWidget> makeNoticeCardSample(const RenderContext& context); // StyleSamples.cpp

const std::vector<RenderedView>& renderedViews()
{
    static const std::vector<RenderedView> views = {
        {"paper-card", QSize(640, 300), makePaperCardSample},
        {"notice-card", QSize(520, 250), makeNoticeCardSample},
    };
    return views;
}

} // namespace jg::render
