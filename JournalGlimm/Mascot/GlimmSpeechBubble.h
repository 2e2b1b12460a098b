#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>

namespace jg {

// A paper-coloured bubble with a small tail on its left, in which the mascot
// says something (the home page's greeting). The text comes localised from
// the caller, wraps within the width the bubble is given and is never cut
// off: the bubble grows downward, its tail staying near the top.
class GlimmSpeechBubble : public QWidget {
    Q_OBJECT

public:
    explicit GlimmSpeechBubble(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    // The room the widget keeps around the bubble for the tail on the left
    // and the shadow; the caller places the bubble by bubbleRect().
    static QMargins room();
    QRectF bubbleRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The wrapped text's size for a bubble `width` wide.
    QSizeF textSize(double width) const;

    QString m_text;
};

} // namespace jg
