#pragma once

#include "JournalGlimm/Style/SymbolCapsuleButton.h"

#include <QFont>
#include <QRectF>
#include <QString>

namespace jg {

// The small capsule buttons of the recording bar ("Pause", "Discard",
// "Stop & Save"): a symbol and a title in white on a capsule of white at
// 20 %, or 28 % and semibold when emphasized. Only the capsule takes clicks.
class BarCapsule final : public SymbolCapsuleButton {
    Q_OBJECT

public:
    static constexpr double height = 22;
    static constexpr double padding = 9;
    static constexpr double spacing = 4;
    static constexpr double symbolSide = 11;
    static constexpr double textSize = 12;
    static constexpr double fillOpacity = 0.2;
    static constexpr double emphasizedFillOpacity = 0.28;
    static constexpr double disabledOpacity = 0.5;

    static QFont font(bool emphasized);

    using Layout = SymbolCapsule::Layout;
    // The capsule's top-left corner at the origin.
    static Layout layout(const QString& title, bool emphasized);

    // `title` is already looked up; `systemImage` names a symbol.
    BarCapsule(QString title, QString systemImage, bool emphasized = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
