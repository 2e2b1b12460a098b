#pragma once

#include <QWidget>

namespace jg {

// One child centred at most `widest` wide; the child's height follows its
// width. The column of a sheet's scrolling card, which must not grow past
// its width when the sheet does.
class CentredColumn final : public QWidget {
    Q_OBJECT

public:
    CentredColumn(QWidget* child, int widest, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int childHeight(int width) const;
    void place();

    QWidget* m_child;
    int m_widest;
};

} // namespace jg
