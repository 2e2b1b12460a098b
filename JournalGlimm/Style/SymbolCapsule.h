#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

namespace jg {

// Where the parts of a small capsule button go that holds a symbol and then
// a one-line title: the recording bar's capsules and the lock screen's pills.
namespace SymbolCapsule {

struct Measures {
    double height = 0;
    // Before the symbol and after the title.
    double padding = 0;
    // Between the symbol and the title.
    double spacing = 0;
    double symbolSide = 0;
};

struct Layout {
    QRectF capsule;
    QRectF symbol;
    QRectF title;

    bool operator==(const Layout&) const = default;
};

// The capsule's top-left corner at the origin; the title is as wide as its
// words in `font`, in whole pixels, so the capsule's ideal size is exactly
// what is painted.
Layout layout(const QString& title, const QFont& font, const Measures& measures);

} // namespace SymbolCapsule

} // namespace jg
