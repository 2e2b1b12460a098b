#pragma once

#include <optional>
#include <QString>
#include <QTextEdit>

namespace jg {

// Words the entry page shows read-only, selectable and in the soft ink, with
// the lines spaced as in the editor (which a label cannot draw): the raw
// text, and the words so far while an entry is processed. It never scrolls
// itself: it is as tall as its lines at its width, and the scroll view
// around it scrolls.
class SpacedTextView final : public QTextEdit {
    Q_OBJECT

public:
    explicit SpacedTextView(QWidget* parent = nullptr);

    // Plain text, never read as markup: words from a service or another device.
    void setShownText(const QString& text);
    const QString& shownText() const { return m_text; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void followSoftInk();
    void remeasure();

    QString m_text;
    // The height last measured, and the width it was measured at.
    mutable std::optional<std::pair<int, int>> m_measured;
};

} // namespace jg
