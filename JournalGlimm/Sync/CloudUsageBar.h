#pragma once

#include <QWidget>

namespace jg {

class DynamicColor;

// The thin bar of the managed cloud's storage use: a track across the whole
// width and, from the leading edge, a fill for the share in use, turning to
// the record colour when the storage is nearly full. A drawing only; the
// text beside it says the numbers.
class CloudUsageBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 4;
    // Any use above nothing shows at least this much fill.
    static constexpr double minimumFill = 4;
    static constexpr double nearlyFull = 0.95;

    explicit CloudUsageBar(double fraction = 0, QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    // Taken as given: the caller computes the share (CloudFormat::usageFraction).
    void setFraction(double fraction);

    // The fill's width in a bar `width` wide: none at or below 0, else the
    // share of the width but never under minimumFill (nor over the width).
    static double fillWidth(double fraction, double width);
    // Palette::record from nearlyFull on, Palette::accent below.
    static const DynamicColor& fillColor(double fraction);

    QSize sizeHint() const override { return {120, barHeight}; }
    QSize minimumSizeHint() const override { return {0, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
};

} // namespace jg
