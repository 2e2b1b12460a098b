#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <functional>
#include <memory>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace jg::render {

// The options given for views that draw one of several states, by option
// name without the dashes ("state", "time", "character", "decoration",
// "level"); only those given are present.
using RenderOptions = QMap<QString, QString>;

// What a view's factory gets for one render. The palette's style and the
// application palette are already set for `style` and `scheme`; `now` is the
// fixed clock every view that shows a time or a date must use.
struct RenderContext {
    AppStyle style;
    ColorScheme scheme;
    QDateTime now;
    QSize size;
    RenderOptions options;
};

using ViewFactory = std::function<std::unique_ptr<QWidget>(const RenderContext&)>;

// One picture to write: the PNG's stem and what its render gets.
struct RenderVariant {
    QString stem;
    AppStyle style;
    ColorScheme scheme;
    RenderOptions options;
};

struct RenderedView {
    const char* name; // as given to --view, and the stem of the PNGs
    QSize size;       // unless --width and --height say otherwise
    ViewFactory make;
    // The pictures for the given options (an unknown value throws a
    // std::invalid_argument naming it); none: one per style and appearance,
    // named <view>-<style>-<appearance>.
    std::function<QList<RenderVariant>(const RenderOptions& given)> variants = {};
    // For a view that moves: the change whose motion --at and --frames show,
    // made on the shown view (an entry inserted, a fade started). None: the
    // view has no motion to render.
    std::function<void(QWidget& view, const RenderContext&)> change = {};
};

// Every view the tool can render. A view issue registers its view with one
// row in the table in RenderedViews.cpp: a name, a default size and a factory
// that builds the view from fixed sample data (in a file of its own beside the
// table, declared above it). The factory returns a top-level widget; the tool
// sizes it, forces the style and scheme on it and paints it with its window
// background, so nothing else is needed.
const std::vector<RenderedView>& renderedViews();

// One picture per given state × style × appearance, named
// <view>-<state>-<style>-<appearance>, with the state in the "state" option;
// --state names one state (an unknown one throws).
QList<RenderVariant> variantsPerState(const QString& view, const QStringList& states,
                                      const RenderOptions& given);

// A page with one page-elevation paper card along its top; returns the
// card's column (20 px padding, 12 px between rows) for the sample's views.
QVBoxLayout* paperCardColumn(QWidget& page);

} // namespace jg::render
