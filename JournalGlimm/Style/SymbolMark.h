#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace jg {

class DynamicColor;

// A symbol of the interface's set in a palette token, resolved at each
// paint, beside a text that already says what it means: assistive
// technology skips it and clicks pass through to what lies below.
class SymbolMark final : public QWidget {
    Q_OBJECT

public:
    SymbolMark(QString name, const DynamicColor& color, int side, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    const DynamicColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    const DynamicColor& m_color;
};

// An emblem's symbol: `name` in the accent text colour over a round wash of
// the accent, as the lock screen and onboarding show one.
void paintAccentEmblem(QPainter& painter, const QRectF& circle, const QRectF& symbol, const QString& name,
                       bool dark);

} // namespace jg
