#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

// The words of an Ask question. Words are folded exactly as the search folds
// entries (case, diacritics and width, no locale), so a term of a question
// finds what the search field would find. Pure functions, safe on any thread.
namespace AskTerms {

// Every folded word of the text in order, repeats kept. A word is a maximal
// run of user-perceived characters whose first code point is alphabetic or
// numeric; everything else (spaces, punctuation, apostrophes, symbols, emoji)
// separates words.
QStringList words(const QString& text);

// The distinct words worth searching for, in the order they first occur: at
// least two characters and not a stopword.
QStringList contentTerms(const QString& text);

// English and Indonesian question and calendar words (263 of them).
const QSet<QString>& stopwords();

} // namespace AskTerms

} // namespace jg
