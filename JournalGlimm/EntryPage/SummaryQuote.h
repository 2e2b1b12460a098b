#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

// The entry's summary as a quote above its text: italic, soft, after an
// accent bar, cut to three lines with "more" when it is long. Once opened it
// stays open while the page lives.
class SummaryQuote final : public QWidget {
    Q_OBJECT

public:
    static constexpr double barWidth = 2;
    static constexpr double barOpacity = 0.6;
    static constexpr int leadingPadding = 14;
    static constexpr int verticalPadding = 4;
    static constexpr int spacing = 2;
    static constexpr int collapsedLines = 3;
    // Longer summaries (in user-perceived characters) offer "more".
    static constexpr qsizetype moreAbove = 180;

    static bool offersMore(const QString& summary);
    // The text as `lines` lines of `width` show it: whole when it fits,
    // else cut at the end of the last line with "…".
    static QString cutText(const QString& text, const QFont& font, double width, int lines);

    explicit SummaryQuote(QWidget* parent = nullptr);

    // The summary and the body size S (the quote is S × 15/16).
    void setInputs(const QString& summary, double bodySize);
    const QString& summary() const { return m_summary; }
    bool expanded() const { return m_expanded; }
    QString shownText() const;
    QAbstractButton* moreButton() const { return m_more; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void expand();
    void updateText();

    QString m_summary;
    bool m_expanded = false;
    QLabel* m_text;
    QAbstractButton* m_more;
};

} // namespace jg
