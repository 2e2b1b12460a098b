#pragma once

#include "JournalGlimm/Style/InlineMarkdown.h"

#include <optional>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextBrowser>

namespace jg {

// A weekly reflection as the language model wrote it, read with a small line
// grammar of its own (headings, paragraphs and bullet lists, nothing more)
// and drawn as serif text that the user can select and copy. Inline Markdown
// inside each block goes through InlineMarkdown, so its links open only
// http and https, through the one opener, after a click. The view is as
// tall as its text at the width it is given; it does not scroll.
class ReflectionText : public QTextBrowser {
    Q_OBJECT

public:
    static constexpr double headingSize = 17;
    static constexpr double bodySize = 16;
    static constexpr double blockSpacing = 12;
    static constexpr double paragraphLineSpacing = 6;
    static constexpr double bulletLineSpacing = 4;
    static constexpr double bulletIndent = 4;
    static constexpr double bulletSpacing = 6;
    static constexpr double dotSide = 5;
    static constexpr double dotOpacity = 0.7;
    static constexpr double dotGap = 10;
    // The dot's centre lies this far above its item's first baseline.
    static constexpr double dotAboveBaseline = 4;

    struct Block {
        enum class Kind { heading, paragraph, bullets };
        Kind kind = Kind::paragraph;
        // A heading's or a paragraph's text.
        QString text;
        // A list's items, in order.
        QStringList items;

        static Block heading(const QString& text) { return {Kind::heading, text, {}}; }
        static Block paragraph(const QString& text) { return {Kind::paragraph, text, {}}; }
        static Block bullets(const QStringList& items) { return {Kind::bullets, {}, items}; }

        bool operator==(const Block&) const = default;
    };

    // One drawn run of text (a heading, a paragraph or one list item) in the
    // view's coordinates, as the painting places it.
    struct Drawn {
        Block::Kind kind = Block::Kind::paragraph;
        QRectF rect;
        // The baseline of its first line.
        double firstBaseline = 0;
        int lineCount = 0;
        QFont font;
        // Added below each line.
        double lineSpacing = 0;
        // A list item's dot.
        std::optional<QRectF> dot;
    };

    // The text's blocks in order. Pure: reads nothing but `text`.
    static QList<Block> blocks(const QString& text);
    // The text cut at every line end (LF, CR, NEL, U+2028, U+2029, and the
    // vertical tab and form feed), with CR LF counted as one.
    static QStringList lines(const QString& text);
    // The item of a trimmed line that starts with a bullet marker ("- ",
    // "* ", "• ", "– "), else none.
    static std::optional<QString> bulletText(QStringView line);
    // The inline formatting of a block's text.
    static InlineMarkdown::Text inlineText(const QString& markdown);

    explicit ReflectionText(const QString& text = {}, QWidget* parent = nullptr);

    const QString& reflectionText() const { return m_text; }
    void setReflectionText(const QString& text);

    // What the view draws now, top to bottom.
    QList<Drawn> drawn() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshColors();

    QString m_text;
};

size_t qHash(const ReflectionText::Block& block, size_t seed = 0);

} // namespace jg
