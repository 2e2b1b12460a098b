#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

// What an empty journal's sidebar shows: three gold stars over a line in
// serif italics, saying where entries will appear (or that the one being
// recorded will). It takes no clicks.
class SidebarEmptyState final : public QWidget {
    Q_OBJECT

public:
    static constexpr double padding = 24;
    static constexpr double spacing = 14;
    static constexpr QSizeF decorationSize{40, 32};

    struct Star {
        QRectF rect;
        double opacity = 1;

        bool operator==(const Star&) const = default;
    };
    // The three stars around the centre of `decoration`, largest first.
    static QList<Star> stars(const QRectF& decoration);
    static QString text(bool recording);
    static QFont textFont();

    explicit SidebarEmptyState(QWidget* parent = nullptr);

    bool recording() const { return m_recording; }
    void setRecording(bool recording);
    const QString& shownText() const { return m_text; }

    // The height at `width`, with the text wrapped to it.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(int width) const;

    bool m_recording = false;
    QString m_text;
};

} // namespace jg
