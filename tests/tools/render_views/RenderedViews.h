#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <functional>
#include <memory>
#include <QDateTime>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace jg::render {

// What a view's factory gets for one render. The palette's style and the
// application palette are already set for `style` and `scheme`; `now` is the
// fixed clock every view that shows a time or a date must use.
struct RenderContext {
    AppStyle style;
    ColorScheme scheme;
    QDateTime now;
    QSize size;
};

using ViewFactory = std::function<std::unique_ptr<QWidget>(const RenderContext&)>;

struct RenderedView {
    const char* name; // as given to --view, and the stem of the PNGs
    QSize size;       // unless --width and --height say otherwise
    ViewFactory make;
};

// Every view the tool can render. A view issue registers its view with one
// row in the table in RenderedViews.cpp: a name, a default size and a factory
// that builds the view from fixed sample data (in a file of its own beside the
// table, declared above it). The factory returns a top-level widget; the tool
// sizes it, forces the style and scheme on it and paints it with its window
// background, so nothing else is needed.
const std::vector<RenderedView>& renderedViews();

// A page with one page-elevation paper card along its top; returns the
// card's column (20 px padding, 12 px between rows) for the sample's views.
QVBoxLayout* paperCardColumn(QWidget& page);

} // namespace jg::render
