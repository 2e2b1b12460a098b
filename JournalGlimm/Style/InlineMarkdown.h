#pragma once

#include <functional>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QUrl>

class QTextCursor;

namespace jg {

// Inline Markdown of texts that come from a language model: emphasis,
// strong emphasis, strikethrough (one or two tildes), inline code, links,
// autolinks in angle brackets and backslash escapes. Block syntax (headings,
// list markers, quotes) stays literal and spaces and line breaks stay as
// written, so a reply reads as it was sent. Markers that do not pair up are
// shown as they are; no input fails to parse, whatever is not markup is text.
//
// Links are followed only for http and https: any other destination
// (mailto:, file:, javascript:, our own scheme, a relative path) leaves the
// label as plain text, since a model's reply is outside input.
namespace InlineMarkdown {

// What a parsed text shows: its characters and how stretches of them are
// set. `formats` are sorted and do not overlap; characters outside them are
// set in the surrounding text's format. The ranges can go straight to
// QTextLayout::setFormats or through insert() into a document.
struct Text {
    QString plain;
    QList<QTextLayout::FormatRange> formats;
};

Text parse(const QString& markdown);

// `layer` laid over `text`: where a range of `layer` covers characters its
// properties win and the others are kept. `layer` must be sorted and not
// overlap, like Text::formats.
void overlay(Text& text, const QList<QTextLayout::FormatRange>& layer);

// Writes the text at the cursor, each stretch in `base` merged with its own
// format.
void insert(QTextCursor& cursor, const Text& text, const QTextCharFormat& base = {});

// The destination of a link run (QTextCharFormat::anchorHref), or empty.
QString linkAt(const Text& text, qsizetype position);

// Whether a destination may be followed: http or https with a host.
bool isFollowable(const QUrl& url);

// Everything that follows a link goes through one opener: the desktop's
// browser (QDesktopServices) until replaced, a recorder in tests.
using Opener = std::function<void(const QUrl&)>;
// Installs `opener` and returns the one it replaces.
Opener setOpener(Opener opener);
// Hands `href` to the opener when it may be followed; true when it was.
bool open(const QString& href);

} // namespace InlineMarkdown

} // namespace jg
