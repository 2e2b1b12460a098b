#pragma once

#include <QAbstractButton>

namespace jg {

// The dashed tile that opens the dialog for adding photos: full size with a
// caption while a drag hovers the entry, compact (a plus) at the end of the
// row while the pointer is over it.
class AddPhotoTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double fullWidth = 112;
    static constexpr double compactWidth = 44;
    static constexpr double height = 96;
    static constexpr double radius = 10;

    explicit AddPhotoTile(QWidget* parent = nullptr);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_compact = false;
};

} // namespace jg
