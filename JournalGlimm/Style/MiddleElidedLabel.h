#pragma once

#include <QLabel>

namespace jg {

// A text on one line, shortened in the middle when there is too little
// room (an address, a folder path), in the soft ink. It can be selected,
// and copying gives the whole text, never the shortened one; the whole
// text is also its tooltip.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit MiddleElidedLabel(Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                               QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void elide();
    void copy();

    QString m_fullText;
};

} // namespace jg
