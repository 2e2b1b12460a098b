#pragma once

#include <functional>
#include <QAbstractButton>
#include <QRectF>
#include <QString>

namespace jg {

// One of the month's most used tags on the trends card: "#tag" in the accent
// text colour and its count in soft ink, on a faint accent capsule that
// deepens under the pointer. The whole capsule is the button; a click runs
// the chip's action (filtering the sidebar by the tag). The chip keeps its
// ideal width, so a long tag stands whole on a line of its own.
class TagCountChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 22;
    static constexpr double sidePadding = 10;
    static constexpr double spacing = 6;
    static constexpr double restingOpacity = 0.1;
    static constexpr double hoverOpacity = 0.2;

    // Where the parts go, for a chip whose top-left corner is the origin.
    struct Layout {
        QRectF capsule;
        QRectF tag;
        QRectF count;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& tagText, const QString& countText);

    // "1 entry" or "3 entries" in the interface language.
    static QString countText(qint64 count);
    // What a screen reader says: "#work, 3 entries".
    static QString spokenLabel(const QString& tag, qint64 count);

    TagCountChip(QString tag, qint64 count, std::function<void()> action, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    qint64 count() const { return m_count; }
    bool isHovering() const { return m_hovering; }
    // The capsule's accent opacity as painted now.
    double fillOpacity() const { return m_hovering ? hoverOpacity : restingOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString tagText() const;
    QString digits() const;
    void setHovering(bool hovering);

    QString m_tag;
    qint64 m_count;
    bool m_hovering = false;
};

} // namespace jg
