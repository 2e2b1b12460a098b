#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

// The entry page's mood: the mood's dot and its name in the interface
// language on a paper capsule with a rule hairline. Screen readers hear one
// element, "Mood: Happy". Like every chip it keeps its ideal size.
class MoodChip : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 22;
    static constexpr double sidePadding = 10;
    static constexpr double spacing = 6;
    static constexpr double dotSize = 8;

    struct Layout {
        QRectF capsule;
        QRectF dot;
        QRectF text;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& displayText);

    explicit MoodChip(QString mood, QWidget* parent = nullptr);

    const QString& mood() const { return m_mood; }
    void setMood(const QString& mood);
    // The name shown, as refresh() last made it.
    const QString& displayText() const { return m_display; }

    // Takes the mood's name and the accessible label anew.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_mood;
    QString m_display;
};

} // namespace jg
