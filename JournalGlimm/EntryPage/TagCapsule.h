#pragma once

#include <functional>
#include <optional>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;

namespace jg {

// One tag of the entry: "#tag" on an accent capsule. Clicking it shows the
// entries with that tag; while the pointer is over a removable capsule a
// small remove button opens at its end (it takes no room otherwise). Its
// context menu and its accessibility action offer the same two things.
class TagCapsule final : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 22;
    static constexpr double leadingPadding = 10;
    static constexpr double trailingPadding = 10;
    static constexpr double hoverTrailingPadding = 5;
    static constexpr double spacing = 3;
    static constexpr double removeSide = 12;
    static constexpr double removeSymbolSide = 7;
    static constexpr double tintOpacity = 0.1;
    static constexpr double removeCircleOpacity = 0.18;
    static constexpr double removeOpacity = 0.8;
    static constexpr int hoverMilliseconds = 120;

    // The parts for a capsule at the origin, with the hover opened to
    // `openness` (0 closed, 1 open; a capsule that cannot be removed never
    // opens).
    struct Layout {
        QRectF capsule;
        QRectF text;
        std::optional<QRectF> remove;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& tag, bool removable, double openness);

    TagCapsule(QString tag, bool removable, std::function<void()> onFilter, std::function<void()> onRemove,
               QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    bool removable() const { return m_removable; }
    void setRemovable(bool removable);
    bool hovering() const { return m_hovering; }
    // How far the remove button is open now (0…1).
    double openness() const { return m_openness; }
    QAbstractButton* tagButton() const { return m_tagButton; }
    QAbstractButton* removeButton() const { return m_removeButton; }

    void filter();
    void remove();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovering(bool hovering);
    void place();

    QString m_tag;
    bool m_removable;
    std::function<void()> m_onFilter;
    std::function<void()> m_onRemove;
    bool m_hovering = false;
    double m_openness = 0;
    QVariantAnimation m_hover;
    QAbstractButton* m_tagButton;
    QAbstractButton* m_removeButton;
};

} // namespace jg
