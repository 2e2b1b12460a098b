/*
 * Shows one turn by pulling it from a callback and rebuilding the part below the question when the
 * pulled value differs from the one last shown. refresh() compares, showTurn() sets the question,
 * and rebuildBody() replaces the body with a thinking row, an answer or an error. Answer text
 * passes through styled(), which marks the citations, and citedSources() picks the chips. Colours
 * are fixed into the widgets as they are built, so a palette change forces a rebuild as well.
 */
#include "JournalGlimm/Ask/AskTurnView.h"

#include "JournalGlimm/Ask/AskCitationChip.h"
#include "JournalGlimm/Ask/AskThinking.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/FlowLayout.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace jg {

namespace {

// The question as the user typed it, on a faint accent bubble that hugs the
// text.
class QuestionBubble : public QLabel {
public:
    QuestionBubble()
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFont(Typography::systemFont(AskTurnView::questionSize));
        setContentsMargins(AskTurnView::bubblePaddingX, AskTurnView::bubblePaddingY,
                           AskTurnView::bubblePaddingX, AskTurnView::bubblePaddingY);
    }

    // As wide as the longest line when there is room: a wrapping label
    // would otherwise guess a narrower width and break a short question.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        double widest = 0;
        for (const QString& line : text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        const QMargins margins = contentsMargins();
        const int width = int(std::ceil(widest)) + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QLabel opens its own, since a widget takes
            // one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const bool dark = StyleEnvironment::isDark(this);
            painter.fillPath(
                ContinuousCorners::roundedRect(QRectF(rect()), AskTurnView::bubbleRadius),
                Palette::withOpacity(Palette::accent().resolve(dark), AskTurnView::bubbleOpacity));
        }
        QLabel::paintEvent(event);
    }
};

// The answer: selectable rich text as tall as its lines at the width it is
// given, without a frame, a background or scroll bars of its own. Links go
// through the one opener, which follows only http and https.
class AnswerText : public QTextBrowser {
public:
    AnswerText()
    {
        setFrameShape(QFrame::NoFrame);
        // The browser would otherwise load a clicked link as its own document; anchorClicked is
        // still emitted and goes to the opener.
        setOpenLinks(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        connect(this, &QTextBrowser::anchorClicked, this,
                [](const QUrl& url) { InlineMarkdown::open(url.toString()); });
    }

    bool hasHeightForWidth() const override { return true; }
    // Wraps the document itself at the asked width and measures it, so the call leaves that width
    // behind in the document. The height is rounded up, 61.2 to 62, so that the last line is not
    // cut.
    int heightForWidth(int width) const override
    {
        QTextDocument* text = document();
        if (text->textWidth() != width) {
            text->setTextWidth(width);
        }
        return int(std::ceil(text->size().height()));
    }
    QSize sizeHint() const override { return {QTextBrowser::sizeHint().width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTextBrowser::resizeEvent(event);
        // Fixing the height sends another resize, but at the same width, so the same height comes
        // out and the chain ends.
        setFixedHeight(heightForWidth(event->size().width()));
    }
};

// A label draws with WindowText and a text browser with Text, so setting both serves either kind.
void setTextColor(QWidget& widget, const QColor& color)
{
    QPalette colors = widget.palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::Text, color);
    widget.setPalette(colors);
}

} // namespace

AskTurnView::AskTurnView(AppModel& model, TurnSource turn, OpenEntry onOpen, std::function<void()> onRetry,
                         QWidget* parent)
    : QWidget(parent), m_model(model), m_turn(std::move(turn)), m_onOpen(std::move(onOpen)),
      m_onRetry(std::move(onRetry)), m_column(new QVBoxLayout(this)), m_question(new QuestionBubble)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    auto* questionRow = new QHBoxLayout;
    questionRow->setContentsMargins(0, 0, 0, 0);
    questionRow->addSpacerItem(new QSpacerItem(bubbleInset, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    questionRow->addWidget(m_question, 0, Qt::AlignVCenter);
    m_column->addLayout(questionRow);
    // Comes last, as it fills the column built above; with no body yet it builds one even when the
    // source has no turn.
    refresh();
}

void AskTurnView::refresh()
{
    const std::optional<AskTurn> turn = m_turn ? m_turn() : std::nullopt;
    // A turn compares by all its fields, so sources that arrive later count as a change too. The
    // missing body covers the first call, where a turn that is gone would equal the still empty
    // m_shown.
    if (turn != m_shown || !m_body) {
        showTurn(turn);
    }
}

// Makes no comparison, so calling it directly forces a rebuild; a turn that is gone leaves an
// empty bubble and an empty body.
void AskTurnView::showTurn(const std::optional<AskTurn>& turn)
{
    m_shown = turn;
    m_question->setText(turn ? turn->question : QString());
    setTextColor(*m_question, Palette::ink().resolve(StyleEnvironment::isDark(this)));
    rebuildBody(turn);
}

void AskTurnView::rebuildBody(const std::optional<AskTurn>& turn)
{
    // Deleted later: the old body may hold the button whose click led here.
    if (m_body) {
        // Hidden and taken out of the column at once, as the deletion waits for the event loop and
        // both bodies would show together until then.
        m_body->hide();
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    // The old parts live on until that deletion, so QPointer does not clear these yet; chips() and
    // the other accessors would answer with parts of the previous body.
    m_thinking = nullptr;
    m_answerText = nullptr;
    m_chips = nullptr;
    m_lookedThrough = nullptr;
    m_errorText = nullptr;
    m_retry = nullptr;
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    // Thinking is asked first, so a turn that still carries an earlier outcome shows the row; a
    // turn with none of the three gets an empty body.
    if (turn && turn->isThinking) {
        m_thinking = new AskThinking(m_model);
        body->addWidget(m_thinking);
    } else if (turn && turn->answer) {
        body->addWidget(makeAnswer(*turn, *turn->answer));
    } else if (turn && turn->error) {
        body->addWidget(makeError(*turn->error));
    }
    m_column->addWidget(m_body);
}

// Sets the styled text on top and below it either the count of sources or the chips, so exactly
// one of m_lookedThrough and m_chips is set afterwards.
QWidget* AskTurnView::makeAnswer(const AskTurn& turn, const AskAnswer& answer)
{
    const bool dark = StyleEnvironment::isDark(this);
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(answerSpacing);

    m_answerText = new AnswerText;
    m_answerText->setFont(Typography::systemFont(answerSize, QFont::Normal, Typography::Design::serif));
    setTextColor(*m_answerText, Palette::ink().resolve(dark));
    // The block format goes in before the text, so the text is written into a block that already
    // has the added line distance.
    QTextCursor cursor(m_answerText->document());
    QTextBlockFormat lines;
    lines.setLineHeight(answerLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(lines);
    InlineMarkdown::insert(cursor, styled(answer.text, dark));
    column->addWidget(m_answerText);

    // Empty when nothing was cited and also when no cited id has a source; with 8 sources the line
    // then reads "Looked through 8 entries" in English.
    const QList<AskSource> cited = citedSources(turn);
    if (cited.isEmpty()) {
        m_lookedThrough =
            new QLabel(L10n::format(QStringLiteral("Looked through %d entries"), turn.sources.size()));
        m_lookedThrough->setFont(Typography::small());
        setTextColor(*m_lookedThrough, Palette::inkSoft().resolve(dark));
        column->addWidget(m_lookedThrough);
        return block;
    }
    m_chips = new QWidget;
    auto* flow = new FlowLayout(chipSpacing, m_chips);
    const QDateTime now = m_model.clock().now();
    for (qsizetype position = 0; position < cited.size(); ++position) {
        const AskSource& source = cited.at(position);
        // Copies the callback and the id, since the local list of sources is gone by the time a
        // chip is clicked.
        auto open = [onOpen = m_onOpen, id = source.entryID] {
            if (onOpen) {
                onOpen(id);
            }
        };
        flow->addWidget(new AskCitationChip(int(position + 1), source.title, source.createdAt, now, open));
    }
    column->addWidget(m_chips);
    return block;
}

QWidget* AskTurnView::makeError(const QString& error)
{
    const QColor color = Palette::recordText().resolve(StyleEnvironment::isDark(this));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(answerSpacing);

    m_errorText = new QLabel(error);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(Typography::systemFont(calloutSize));
    setTextColor(*m_errorText, color);

    auto* symbol = new QLabel;
    const double side = QFontMetricsF(m_errorText->font()).ascent();
    QImage image =
        Symbols::image(QStringLiteral("exclamationmark.triangle"), side, color, devicePixelRatioF());
    symbol->setPixmap(QPixmap::fromImage(std::move(image)));

    auto* retry = new QPushButton(L10n::string(QStringLiteral("Try Again")));
    retry->setFont(Typography::small());
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry) {
            m_onRetry();
        }
    });
    m_retry = retry;

    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addWidget(m_errorText, 1, Qt::AlignTop);
    line->addWidget(retry, 0, Qt::AlignTop);
    return row;
}

// Follows the order of the citations, not of the sources: ids b, x, a against sources a, b give b,
// a. An id cited twice is added twice, and a turn without an answer gives an empty list.
QList<AskSource> AskTurnView::citedSources(const AskTurn& turn)
{
    QList<AskSource> cited;
    if (!turn.answer) {
        return cited;
    }
    for (const QString& id : turn.answer->citedEntryIDs) {
        const auto found = std::find_if(turn.sources.cbegin(), turn.sources.cend(),
                                        [&id](const AskSource& source) { return source.entryID == id; });
        if (found != turn.sources.cend()) {
            cited.append(*found);
        }
    }
    return cited;
}

AskThinking* AskTurnView::thinking() const
{
    return m_thinking;
}

QTextBrowser* AskTurnView::answerText() const
{
    return m_answerText;
}

QLabel* AskTurnView::lookedThrough() const
{
    return m_lookedThrough;
}

QLabel* AskTurnView::errorText() const
{
    return m_errorText;
}

QAbstractButton* AskTurnView::retryButton() const
{
    return m_retry;
}

QList<AskCitationChip*> AskTurnView::chips() const
{
    return m_chips ? m_chips->findChildren<AskCitationChip*>(Qt::FindDirectChildrenOnly)
                   : QList<AskCitationChip*>{};
}

// Calls showTurn() and not refresh(), because the turn itself is unchanged and refresh() would
// keep the old colours. The rebuild is queued, so the children are not replaced in the middle of
// the change event, and it is dropped if the view is destroyed first.
void AskTurnView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Colours are resolved when the parts are built.
        QMetaObject::invokeMethod(
            this, [this] { showTurn(m_turn ? m_turn() : std::nullopt); }, Qt::QueuedConnection);
    }
}

// The order of the steps matters: parse the Markdown, find the markers in the plain characters,
// swap their spaces, then lay the format over the ranges. The ranges are positions in shown.plain,
// so nothing in between may change its length.
InlineMarkdown::Text AskTurnView::styled(const QString& text, bool dark)
{
    InlineMarkdown::Text shown = InlineMarkdown::parse(text);
    // Exactly the form the answer's citations are written in: "[1, 2]" but
    // never "[1,2]", "[ 1]" or "[#1]", which are the author's own brackets.
    static const QRegularExpression marker(QStringLiteral(R"(\[\d+(?:, \d+)*\])"));
    if (!marker.isValid()) {
        return shown;
    }
    const QTextCharFormat format = markerFormat(dark);
    QList<QTextLayout::FormatRange> markers;
    for (auto match = marker.globalMatch(shown.plain); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // For "See [1, 3]" this is start 4 and length 6.
        markers.append({int(found.capturedStart()), int(found.capturedLength()), format});
    }
    // A marker is read as one sign: "[1, 3]" never breaks at its space.
    for (const QTextLayout::FormatRange& range : std::as_const(markers)) {
        for (int index = range.start; index < range.start + range.length; ++index) {
            if (shown.plain.at(index) == u' ') {
                // One character replaces one, so the ranges found above stay right.
                shown.plain[index] = QChar::Nbsp;
            }
        }
    }
    InlineMarkdown::overlay(shown, markers);
    return shown;
}

// The raise depends on the font: one 15 pixels high gives 3 / 15 * 100, a baseline offset of 20
// percent.
QTextCharFormat AskTurnView::markerFormat(bool dark)
{
    const QFont font = Typography::systemFont(markerSize, QFont::DemiBold);
    QTextCharFormat format;
    // Only the marker's own size, weight and family: emphasis around it stays.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(Palette::accentText().resolve(dark));
    // Qt raises by a percentage of the font's height, not by a distance.
    format.setBaselineOffset(markerRaise / QFontMetricsF(font).height() * 100);
    return format;
}

} // namespace jg
