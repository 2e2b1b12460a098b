#pragma once

#include <QString>
#include <QStringView>

namespace jg {

// How much of a text the window lays out at once. Laying out text costs far
// more than its characters suggest where a word never offers a line break or
// one character carries thousands of combining marks: a window laying out
// such a text stops answering for seconds or minutes. Texts within these
// bounds are laid out whole (and edited); others are shown in a display form
// that is cheap to lay out. Neither ever changes the text itself.
namespace TextLayoutBounds {

// The longest text laid out whole, in UTF-16 code units.
inline constexpr qsizetype maximumUnits = 450'000;
// The longest line (between two line breaks) laid out whole.
inline constexpr qsizetype maximumLineUnits = 50'000;
// The longest run of code units without a place to break the line.
inline constexpr qsizetype maximumUnbrokenUnits = 3'000;
// The most combining marks and joiners in a row, and so the most kept on
// one character of a display form.
inline constexpr qsizetype maximumCombiningRun = 32;

// The most code units of a display form: of a text within the bounds above,
// and of one beyond them; and how far apart it offers line breaks inside a
// word.
inline constexpr qsizetype displayUnits = 60'000;
inline constexpr qsizetype unfitDisplayUnits = 20'000;
inline constexpr qsizetype displayWordPiece = 24;
// The longest line of a display form: a line is shaped whole each time any
// part of it is drawn.
inline constexpr qsizetype displayLineUnits = 4'000;

// Whether the text lies within every bound above. Linear, without a break
// iterator: cheap enough to ask on every refresh.
bool fitsLayout(QStringView text);

struct DisplayForm {
    QString text;
    // Whether anything was left out: characters after the first
    // `displayUnits`, or combining marks beyond `maximumCombiningRun`.
    bool shortened = false;
};

// The text itself when it fits and has at most `displayUnits`; otherwise its
// first characters, up to `displayUnits` (`unfitDisplayUnits` when it does
// not fit), with at most `maximumCombiningRun` combining code points each,
// an invisible line-break opportunity every `displayWordPiece` units of a
// long word, a line break where a line reaches `displayLineUnits`, and an
// ellipsis when the rest is left out. The work is bounded
// by those limits, not by the text's length.
DisplayForm displayForm(const QString& text);

} // namespace TextLayoutBounds

} // namespace jg
