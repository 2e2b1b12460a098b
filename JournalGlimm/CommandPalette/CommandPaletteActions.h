#pragma once

#include "JournalGlimm/CommandPalette/CommandPaletteContext.h"
#include "JournalGlimm/CommandPalette/PaletteAction.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

namespace CommandPalette {

// One offered action as the palette shows and matches it. A plain value:
// the palette's background search builds and ranks these off the GUI thread.
struct ActionSpec {
    // How well an action matches a query; lower is better.
    enum class Rank { exact = 0, titlePrefix = 1, words = 2 };

    // `title` replaces the looked-up English title when given; `keywords`
    // are stored folded and `words` is made from the titles and keywords.
    ActionSpec(PaletteAction action, const QString& english, std::optional<QString> title,
               std::optional<QString> shortcut, QString systemImage, const QStringList& keywords);

    PaletteAction action;
    // In the interface language.
    QString title;
    // Also the lookup key of `title`, except for the appearance rows.
    QString english;
    // The key the application binds to the command, as the desktop prints it
    // ("Ctrl+Shift+N"): a label only, the palette binds nothing.
    std::optional<QString> shortcut;
    QString systemImage;
    // Folded.
    QStringList keywords;
    // The runs of letters and numbers of the folded title, the folded English
    // title and each keyword, in that order; repeats stay. Both languages'
    // titles are here, so either matches.
    QStringList words;
    // The folded titles, made once: every query compares them.
    QString foldedTitle;
    QString foldedEnglish;

    bool operator==(const ActionSpec&) const = default;

    // How the action matches a non-empty query: `folded` is the whole query
    // trimmed and folded, `tokens` its words (EntrySearch::tokenize). Nothing
    // when it does not match.
    std::optional<Rank> rank(const QString& folded, const QStringList& tokens) const;
};

// The actions offered in `context`, in table order, built anew on every call
// so that the recorder's, sync's and lock's state and the interface language
// show at once.
QList<ActionSpec> actionSpecs(const CommandPaletteContext& context);

} // namespace CommandPalette

} // namespace jg
