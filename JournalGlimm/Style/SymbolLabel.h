#pragma once

#include <optional>
#include <QFont>
#include <QString>
#include <QWidget>

namespace jg {

class DynamicColor;

// One line of text with a symbol of the interface's set before it, both in
// one palette colour resolved at each paint; always at its ideal size, never
// wrapped or cut. Without a symbol it is the text alone.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    struct Look {
        std::optional<QString> symbol;
        const DynamicColor* color;
        QFont font;
        double symbolSide;
        double symbolGap;
    };

    SymbolLabel(const QString& text, Look look, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    const std::optional<QString>& symbol() const { return m_look.symbol; }
    // The colour of the mark and the text in this appearance.
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Look m_look;
};

} // namespace jg
