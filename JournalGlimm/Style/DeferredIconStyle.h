#pragma once

#include <QProxyStyle>

namespace jg {

// The platform's own style with the toolbar's overflow icons read at their
// first use. The style reads them from PNG files when a toolbar is made, and
// the first PNG read by name loads every image plugin (and the libraries
// behind them, TIFF, WebP, MNG, JPEG) to ask whether one reads PNG: tens of
// milliseconds before the main window could show, for an icon drawn only
// when the toolbar overflows. Everything else is the platform style's.
class DeferredIconStyle final : public QProxyStyle {
public:
    DeferredIconStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace jg
