#pragma once

#include "JournalGlimm/Style/SymbolCapsuleButton.h"

#include <QFont>
#include <QRectF>
#include <QString>

namespace jg {

// The small pill buttons of the lock screen's recording line ("Pause" or
// "Resume", "Stop & Save"): a bold symbol and a title on a capsule of paper
// edged in the rule colour, or white on the recording bar's red when
// emphasized. Only the capsule takes clicks; the whole pill is drawn at half
// strength while disabled.
class LockPillButton final : public SymbolCapsuleButton {
    Q_OBJECT

public:
    static constexpr double height = 26;
    static constexpr double padding = 10;
    static constexpr double spacing = 4;
    static constexpr double symbolSide = 9;
    static constexpr double textSize = 11.5;
    static constexpr double borderWidth = 1;
    static constexpr double disabledOpacity = 0.5;

    static QFont font(bool emphasized);

    // Where the parts go, the capsule's top-left corner at the origin.
    using Layout = SymbolCapsule::Layout;
    static Layout layout(const QString& title, bool emphasized);

    // `title` is already looked up; `systemImage` names a symbol.
    LockPillButton(QString title, QString systemImage, bool emphasized, QWidget* parent = nullptr);

    // The opacity the pill is painted at: 1, or 0.5 while disabled.
    double opacity() const { return isEnabled() ? 1 : disabledOpacity; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
