#include "RenderedViews.h"

#include "support/MascotScene.h"

namespace jg::render {

// Factories, one file per view or family of views.
std::unique_ptr<QWidget> makePaperCardSample(const RenderContext& context);       // StyleSamples.cpp
std::unique_ptr<QWidget> makeNoticeCardSample(const RenderContext& context);      // StyleSamples.cpp
std::unique_ptr<QWidget> makeMascotSample(const RenderContext& context);          // MascotSamples.cpp
QList<RenderVariant> mascotVariants(const RenderOptions& given);                  // MascotSamples.cpp
std::unique_ptr<QWidget> makeCompanionPickerSample(const RenderContext& context); // MascotSamples.cpp
std::unique_ptr<QWidget> makeSpeechBubbleSample(const RenderContext& context);    // MascotSamples.cpp

const std::vector<RenderedView>& renderedViews()
{
    static const std::vector<RenderedView> views = {
        {"paper-card", QSize(640, 300), makePaperCardSample},
        {"notice-card", QSize(520, 250), makeNoticeCardSample},
        {"mascot", test::MascotScene::size(), makeMascotSample, mascotVariants},
        {"companion-picker", QSize(242, 130), makeCompanionPickerSample},
        {"speech-bubble", QSize(224, 230), makeSpeechBubbleSample},
    };
    return views;
}

} // namespace jg::render
