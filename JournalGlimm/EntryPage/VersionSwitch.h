#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace jg {

// The small two-segment control between the tidied text and the raw one
// ("Tidied" / "Original", or "As typed" for a typed entry). Each segment is
// a button a screen reader can press; the control is named "Version".
class VersionSwitch final : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 20;
    static constexpr double segmentPadding = 10;
    static constexpr double radius = 6;
    static constexpr double inset = 2;

    explicit VersionSwitch(QWidget* parent = nullptr);

    // Whether the entry was typed (names the second segment and the tooltip),
    // and which segment is chosen.
    void setInputs(bool typed, bool showOriginal);
    bool showOriginal() const { return m_showOriginal; }
    QAbstractButton* tidiedSegment() const { return m_tidied; }
    QAbstractButton* originalSegment() const { return m_original; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user chose a segment.
    void chosen(bool showOriginal);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    bool m_showOriginal = false;
    QAbstractButton* m_tidied;
    QAbstractButton* m_original;
};

} // namespace jg
