/*
 * Feeds small HTML strings to parsePage, decodeEntities and collapseWhitespace and compares the
 * results with literal values. Input goes through pageText into a QString, parsePage turns it into
 * a Page, and the checks look at its regions, paragraphs, media lists and counts of unsupported
 * assets. Several tests are tables walked by one loop that streams the input into the failure
 * message, so a new rule is a new row. The last test gives parsePage a limit and gets a
 * LimitedPage with a page or a refusal.
 */
#include "JournalCore/Import/AppleJournalPage.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg::AppleJournalImporter {

// Googletest finds PrintTo by argument-dependent lookup, so the printers have to stand in the
// namespace of the types and outside the anonymous one.
inline void PrintTo(const Paragraph& paragraph, std::ostream* stream)
{
    *stream << "{\"" << paragraph.text.toStdString() << "\", heading " << paragraph.isHeading << ", body "
            << paragraph.inBodyText << ", list " << paragraph.isListItem << "}";
}

inline void PrintTo(const Media& media, std::ostream* stream)
{
    *stream << "{" << media.src.toStdString() << " as " << media.reference.toStdString() << "}";
}

// An absent title or prompt prints as none without quotes and an empty one as a pair of quotes, so
// a failure shows which of the two the parser gave.
inline void PrintTo(const Page& page, std::ostream* stream)
{
    *stream << "Page{documentTitle \"" << page.documentTitle.toStdString() << "\", header \""
            << page.header.toStdString() << "\", title "
            << (page.title ? "\"" + page.title->toStdString() + "\"" : std::string("none")) << ", prompt "
            << (page.prompt ? "\"" + page.prompt->toStdString() + "\"" : std::string("none"))
            << ", paragraphs [";
    for (const Paragraph& paragraph : page.allParagraphs) {
        PrintTo(paragraph, stream);
    }
    *stream << "], images [";
    for (const Media& media : page.images) {
        PrintTo(media, stream);
    }
    *stream << "], audio [";
    for (const Media& media : page.audio) {
        PrintTo(media, stream);
    }
    *stream << "], unsupported {";
    for (auto it = page.unsupported.cbegin(); it != page.unsupported.cend(); ++it) {
        *stream << it.key().toStdString() << ": " << it.value() << " ";
    }
    *stream << "}}";
}

namespace {

QString pageText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

Paragraph plain(const char* utf8)
{
    return {pageText(utf8)};
}

TEST(AppleJournalPageTest, ReadsTheExportsPageIntoItsRegions)
{
    // The script holds a complete paragraph in a string and the head a style rule; neither may
    // turn up among the two paragraphs expected below.
    const Page page = parsePage(pageText(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Evening walk</title>
<style>.title { color: red }</style><script>var a = "<p>not text</p>";</script></head>
<body>
<div class="pageHeader">Wednesday, 28 August 2024</div>
<div class="title">Evening walk</div>
<div class="reflectionPrompt">What made you smile today?</div>
<div class="assetGrid">
  <div class="gridItem assetType_photo" id="PHOTO-1"><img src="../Resources/IMG_0001.jpg"></div>
  <div class="gridItem assetType_stateOfMind" id="MOOD-1">
    <div class="overlay">Pleasant</div><img src="../Resources/mood.png">
  </div>
</div>
<div class="bodyText">
  <p>The river was <b>calm</b> tonight.</p>
  <p>We walked slowly.<br>Then it rained.</p>
</div>
</body></html>)"));

    Page expected;
    expected.documentTitle = pageText("Evening walk");
    expected.header = pageText("Wednesday, 28 August 2024");
    expected.title = pageText("Evening walk");
    expected.prompt = pageText("What made you smile today?");
    // The flags after the text are heading, body text and list item, in that order. A br becomes a
    // line break inside its paragraph and does not start a new one.
    expected.allParagraphs = {{pageText("The river was calm tonight."), false, true, false},
                              {pageText("We walked slowly.\nThen it rained."), false, true, false}};
    // The reference is the id of the grid item, not the file name. The mood item has an image too,
    // but it is counted as unsupported, so neither mood.png nor its overlay text is listed.
    expected.images = {{pageText("../Resources/IMG_0001.jpg"), pageText("PHOTO-1")}};
    expected.unsupported = {{pageText("mood"), 1}};
    EXPECT_EQ(page, expected);
    EXPECT_TRUE(page.looksLikeEntry());
}

TEST(AppleJournalPageTest, DecodesEntitiesInOnePassWithinTheirWindow)
{
    // One pass means that "&amp;lt;" gives "&lt;" and is not decoded again to "<". A surrogate, a
    // number above 0x10FFFF, one that needs more than 32 bits (4294967296), an unknown name and a
    // reference without its semicolon all stay as written. Names are matched by case, so "&AMP;"
    // stays too.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;lt;", "&lt;"},
        {"caf&#233; caf&#xE9; caf&#XE9;", "caf\u00E9 caf\u00E9 caf\u00E9"},
        {"&#xD800; &#x110000; &#4294967296; &#; &#x;", "&#xD800; &#x110000; &#4294967296; &#; &#x;"},
        {"fish & chips; salt", "fish & chips; salt"},
        {"&nosuchentity; &AMP;", "&nosuchentity; &AMP;"},
        {"&hellip;&nbsp;&mdash;&ccedil;", "\u2026\u00A0\u2014\u00E7"},
        {"a &amp b", "a &amp b"},
        {"&#128512;", "\U0001F600"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(decodeEntities(pageText(row.in)), pageText(row.out)) << row.in;
    }
}

TEST(AppleJournalPageTest, CollapsesWhiteSpaceButKeepsEachNoBreakSpace)
{
    EXPECT_EQ(collapseWhitespace(pageText(" a \n\t b\u2028c ")), pageText(" a b c "));
    // Between the letters are a space, two no-break spaces and a space, and four characters
    // remain: the no-break spaces are not folded into the run around them.
    EXPECT_EQ(collapseWhitespace(pageText("a \u00A0\u00A0 b")), pageText("a    b"));
}

TEST(AppleJournalPageTest, ParagraphRulesOfBlocksListsHeadingsAndInlineElements)
{
    // A list item gets "- " before its text. Of two class attributes the first counts, whatever
    // the case of its name. A "<" before a space is text, end tags that match nothing are dropped,
    // and text in the asset grid is no paragraph. A leading br is dropped, while two in the middle
    // give two line breaks.
    const struct {
        const char* html;
        QList<Paragraph> paragraphs;
    } cases[] = {
        {"<ul><li>eggs</li>\n<li>milk <i>and</i> bread</li></ul>",
         {{pageText("- eggs"), false, false, true}, {pageText("- milk and bread"), false, false, true}}},
        {"<h2>Plans</h2><p>Go <em>out</em>  <a href=x>now</a>.</p>",
         {{pageText("Plans"), true, false, false}, plain("Go out now.")}},
        {"<div>\n  </div>\n<p><br>After a break</p>", {plain("After a break")}},
        {"<P CLASS=\"bodyText\" class=\"title\">Upper case</P>",
         {{pageText("Upper case"), false, true, false}}},
        {"<p>1 < 2</nothing></span> still</p>", {plain("1 < 2 still")}},
        {"<div class=\"assetGrid\"><p>grid text</p></div><p>kept</p>", {plain("kept")}},
        {"<p>line one<br/>  <br>line three</p>", {plain("line one\n\nline three")}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(parsePage(pageText(row.html)).allParagraphs, row.paragraphs) << row.html;
    }
}

TEST(AppleJournalPageTest, ListsImagesAndRecordingsOnceAndCountsUnsupportedAssets)
{
    // Images with data or web addresses and the play icon are not listed. The two My%20Photo.jpg
    // addresses differ only in outer spaces, so they are one image; without an id its reference is
    // the file name, percent-decoded and without the query. The map item holds two images but
    // counts once.
    const Page page = parsePage(pageText(R"(
<img src="data:image/png;base64,AAAA"><img src="https://example.invalid/a.jpg"><img src="http://x/b.jpg">
<img class="mediaPlayIcon" src="../Resources/play.png">
<img src=" ../Resources/My%20Photo.jpg?size=big "><img src="../Resources/My%20Photo.jpg?size=big">
<div class="gridItem assetType_multiPinMap" id="MAP-1"><img src="a.png"><img src="b.png"></div>
<video></video><video></video>
<div class="gridItem assetType_video" id="VID-1"><video src="v.mov"></video></div>
<div class="gridItem assetType_workout"><img src="w.png"></div>
<audio src="../Resources/voice.m4a"><source src="../Resources/voice.m4a"><source src="alt.m4a"></audio>
<video><source src="inside-video.m4a"></video>
)"));
    // Two videos without ids, one grid item's and the one around a source.
    EXPECT_EQ(page.images,
              (QList<Media>{{pageText("../Resources/My%20Photo.jpg?size=big"), pageText("My Photo.jpg")}}));
    EXPECT_EQ(page.audio, (QList<Media>{{pageText("../Resources/voice.m4a"), pageText("voice.m4a")},
                                        {pageText("alt.m4a"), pageText("alt.m4a")}}));
    EXPECT_EQ(
        page.unsupported,
        (QMap<QString, qint64>{{pageText("map"), 1}, {pageText("video"), 4}, {pageText("activity"), 1}}));
}

TEST(AppleJournalPageTest, APageOfOnlyAnUnsupportedItemIsNoEntry)
{
    const Page page = parsePage(pageText(
        R"(<html><body><div class="gridItem assetType_genericMap" id="M"><img src="m.png"></div></body></html>)"));
    EXPECT_EQ(page.unsupported.value(pageText("map")), 1);
    EXPECT_FALSE(page.looksLikeEntry());
    EXPECT_FALSE(parsePage(QString()).looksLikeEntry());
}

TEST(AppleJournalPageTest, PrefersBodyTextParagraphs)
{
    const Page mixed = parsePage(pageText("<p>outside</p><div class=\"bodyText\"><p>inside</p></div>"));
    EXPECT_EQ(mixed.paragraphs(), (QStringList{pageText("outside"), pageText("inside")}));
    // Once a page has body text, bodyParagraphs leaves out what stands outside it; without any, as
    // in the next page, it gives back the whole list.
    EXPECT_EQ(mixed.bodyParagraphs(), (QList<Paragraph>{{pageText("inside"), false, true, false}}));
    const Page loose = parsePage(pageText("<p>one</p><p>two</p>"));
    EXPECT_EQ(loose.bodyParagraphs(), loose.allParagraphs);
}

TEST(AppleJournalPageTest, JoinsPromptsAndTakesTheFirstTitle)
{
    const Page page = parsePage(
        pageText(R"(<div class="reflectionPrompt">First?</div><div class="reflectionPrompt"> </div>)"
                 R"(<div class="reflectionPrompt">Second?</div><div class="title"><span>Outer</span></div>)"
                 R"(<div class="title">Later</div><div class="title">Never closed)"));
    // The blank prompt between the two adds no empty line. The title's text is found inside its
    // span, and neither the later title nor the unclosed one replaces it.
    EXPECT_EQ(page.prompt, pageText("First?\nSecond?"));
    EXPECT_EQ(page.title, pageText("Outer"));
}

// Unterminated markup used to end the scan and drop the rest of the page
// while the entry still counted as imported.
TEST(AppleJournalPageTest, UnterminatedMarkupKeepsTheRestOfThePage)
{
    // When a comment or declaration has no end, only its opening marks are dropped and what
    // follows is read as markup again. A start tag cut off by the end of the page gives nothing,
    // and an unclosed script hides the rest.
    const struct {
        const char* html;
        QStringList paragraphs;
    } cases[] = {
        {"<p>before</p><!-- never closed <p>after</p>",
         {pageText("before"), pageText("never closed"), pageText("after")}},
        {"<p>before</p><!DOCTYPE html", {pageText("before"), pageText("DOCTYPE html")}},
        {"<p>before</p><?xml version", {pageText("before"), pageText("xml version")}},
        {"<p>before</p><!-- closed --><p>after</p>", {pageText("before"), pageText("after")}},
        {"<p>cut off</p><p class=\"unfinished", {pageText("cut off")}},
        {"<p>text <script>never closed</p>", {pageText("text")}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(parsePage(pageText(row.html)).paragraphs(), row.paragraphs) << row.html;
    }
}

TEST(AppleJournalPageTest, HostileMarkupEndsInTimeWithItsText)
{
    // Deep nesting, stray end tags against a deep stack and many unclosed
    // comments each cost a pass, not a pass per tag.
    constexpr int depth = 200'000;
    // The span end tags match none of the 200,000 open div elements, so a search of the whole
    // stack for each would take 200,000 times 200,000 steps.
    QString nested = QStringLiteral("<div>").repeated(depth) + QStringLiteral("deep") +
                     QStringLiteral("</span>").repeated(depth) + QStringLiteral("</div>").repeated(depth);
    EXPECT_EQ(parsePage(nested).paragraphs(), QStringList{pageText("deep")});

    const QString comments = QStringLiteral("<!--").repeated(depth) + QStringLiteral("<p>end</p>");
    EXPECT_EQ(parsePage(comments).paragraphs().size(), 1);
    const QString declarations = QStringLiteral("<!x").repeated(depth) + QStringLiteral("<p>end</p>");
    EXPECT_EQ(parsePage(declarations).paragraphs().size(), 1);

    // The bytes become replacement characters in pageText, before parsing. value(0) gives an empty
    // string if there is no paragraph, so the check fails without reading past the list.
    const QString replaced = parsePage(pageText("<p>bad \xFF\xFE bytes</p>")).paragraphs().value(0);
    EXPECT_TRUE(replaced.startsWith(pageText("bad "))) << replaced.toStdString();
}

TEST(AppleJournalPageTest, ReadsCharactersBeyondTheBasicPlaneWhole)
{
    const struct {
        QString html;
        QStringList paragraphs;
    } cases[] = {
        // A letter beyond the plane opens a tag as any letter does; an emoji
        // is no letter.
        {pageText("<p>a <\xF0\x9D\x90\x80 b=\"c\">d</p>"), {pageText("a d")}},
        {pageText("<p>a <\xF0\x9F\x98\x80 b</p>"), {pageText("a <\xF0\x9F\x98\x80 b")}},
        {pageText("<p>&#x1F600;&#128512;&#xD83D;</p>"),
         {pageText("\xF0\x9F\x98\x80\xF0\x9F\x98\x80&#xD83D;")}},
        // A surrogate that is half of no pair is the replacement character.
        {pageText("<p>a") + QChar(0xD800) + pageText("b</p>"), {pageText("a\uFFFDb")}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(parsePage(row.html).paragraphs(), row.paragraphs) << row.html.toStdString();
    }
}

// One page of "<p>x</p>" repeated costs far more memory as paragraphs than
// as bytes, and so do attachments and open elements: past the limit of any
// one of them, reading stops and the page is refused.
TEST(AppleJournalPageTest, RefusesAPagePastItsLimitOfParagraphsAttachmentsOrDepth)
{
    // The limit itself is allowed: three paragraphs pass and four do not. A repeated image is not
    // counted again, so a, b, a and c are three attachments, while an unsupported video does
    // count. Depth is what is open at one time, so the div after the three closed ones is
    // accepted.
    const struct {
        QString html;
        const char* refusal;
    } cases[] = {
        {QStringLiteral("<p>x</p>").repeated(3), ""},
        {QStringLiteral("<p>x</p>").repeated(4), "holds more than 3 paragraphs"},
        {pageText("<img src=a><img src=b><img src=a><audio src=c></audio>"), ""},
        {pageText("<img src=a><img src=b><audio src=c></audio><video></video>"),
         "holds more than 3 attachments"},
        {pageText("<div><div><div>x</div></div></div><div>y</div>"), ""},
        {pageText("<div><div><div><span>x"), "nests elements more than 3 deep"},
    };
    for (const auto& row : cases) {
        const LimitedPage limited = parsePage(row.html, 3);
        EXPECT_EQ(limited.refusal, pageText(row.refusal)) << row.html.toStdString();
        // An accepted row has an empty refusal, whose first character is the terminating zero and
        // so reads as false.
        if (*row.refusal) {
            EXPECT_EQ(limited.page, std::nullopt);
        } else {
            EXPECT_EQ(limited.page, parsePage(row.html));
        }
    }
}

} // namespace
} // namespace jg::AppleJournalImporter
