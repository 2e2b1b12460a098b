#pragma once

#include <optional>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace jg::AppleJournalImporter {

// One page of an Apple Journal export read by a small, tolerant tag scanner:
// it knows the few elements and classes the export writes ("pageHeader",
// "title", "reflectionPrompt", "bodyText", "assetGrid", "gridItem",
// "assetType_…") and ignores the rest. A page is outside input: the scanner
// never fails, never touches the file system, and takes time linear in the
// page's length whatever its markup.

struct Paragraph {
    QString text;
    bool isHeading = false;
    bool inBodyText = false;
    bool isListItem = false;

    bool operator==(const Paragraph&) const = default;
};

// A photo or recording the page refers to.
struct Media {
    // As written in the page (an image's trimmed of spaces).
    QString src;
    // The export's asset id when the page gives one, else the file name the
    // source ends in; names the media in problems and import keys.
    QString reference;

    bool operator==(const Media&) const = default;
};

struct Page {
    // The text of the "title" element; empty without one.
    QString documentTitle;
    // The text of the page header (the entry's date, often its time).
    QString header;
    std::optional<QString> title;
    // Reflection prompts, several joined by "\n".
    std::optional<QString> prompt;
    // Every paragraph outside the header, title, prompt and asset regions.
    QList<Paragraph> allParagraphs;
    // In page order, each source once.
    QList<Media> images;
    QList<Media> audio;
    // Attachments that cannot be imported, by report name ("map", "mood").
    QMap<QString, qint64> unsupported;

    // Whether the page holds anything of an entry: a header, a title, a
    // paragraph, a photo or a recording. Unsupported attachments alone do not
    // count.
    bool looksLikeEntry() const;
    QStringList paragraphs() const;
    // The paragraphs of the "bodyText" region when there are any, else all.
    QList<Paragraph> bodyParagraphs() const;

    bool operator==(const Page&) const = default;
};

Page parsePage(const QString& text);

// A page read within a limit, or why it was not read. Each paragraph,
// attachment and open element costs memory far beyond the markup that makes
// it, so reading stops, and the page is refused, once it holds more than
// `maxParts` paragraphs, more than `maxParts` attachments (photos, recordings
// and the rest counted together) or more than `maxParts` open elements.
struct LimitedPage {
    std::optional<Page> page;
    // "holds more than 100000 paragraphs", "holds more than 100000
    // attachments", "nests elements more than 100000 deep"; empty with a page.
    QString refusal;
};
LimitedPage parsePage(const QString& text, qsizetype maxParts);

// Character references ("&#233;", "&#xE9;") and the 25 named entities the
// export uses, decoded in one pass: "&amp;lt;" gives "&lt;". An "&" that
// starts none within 12 characters, or a reference to a surrogate or beyond
// U+10FFFF, is copied as written.
QString decodeEntities(const QString& text);

// Every run of white space (line breaks included) as one " "; a no-break
// space becomes a " " of its own. Nothing is trimmed.
QString collapseWhitespace(const QString& text);

// The name a source is reported under: the part before any "?", its last
// path component, percent-decoded when that decodes.
QString fileReference(const QString& src);

} // namespace jg::AppleJournalImporter
