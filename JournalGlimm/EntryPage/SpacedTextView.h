#pragma once

#include <memory>
#include <QHash>
#include <QString>
#include <QTextEdit>

namespace jg {

// Words the entry page shows read-only, selectable and in the soft ink, with
// the lines spaced as in the editor (which a label cannot draw): the raw
// text, the words so far while an entry is processed, and a text too long
// for the editor. It never scrolls itself: it is as tall as its lines at its
// width, and the scroll view around it scrolls.
//
// It lays out the text's display form (TextLayoutBounds), so that no text
// keeps the window from answering while it is measured or drawn.
class SpacedTextView final : public QTextEdit {
    Q_OBJECT

public:
    explicit SpacedTextView(QWidget* parent = nullptr);

    // Plain text, never read as markup: words from a service or another device.
    void setShownText(const QString& text);
    const QString& shownText() const { return m_text; }
    // Whether the display form leaves part of the text out.
    bool isShortened() const { return m_shortened; }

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
    // What is laid out: the text's display form.
    QString m_laidOut;
    bool m_shortened = false;
    // The heights measured at the last few widths, and the document they
    // were measured on.
    static constexpr qsizetype measuredWidths = 8;
    mutable QHash<int, int> m_heights;
    mutable std::unique_ptr<QTextDocument> m_probe;
};

} // namespace jg
