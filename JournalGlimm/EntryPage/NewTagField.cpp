/*
 * Paints a fixed-size line edit over a tinted capsule and turns its keys and focus changes into
 * signals, acting on no tag itself. Escape, and Backspace in the empty field, are handled before
 * QLineEdit sees them. Other keys go on to it, and its own returnPressed becomes the submit
 * signal.
 */
#include "JournalGlimm/EntryPage/NewTagField.h"

#include "JournalGlimm/EntryPage/EditorFocus.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace jg {

NewTagField::NewTagField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    QPalette clear;
    // An opaque base would be filled over the capsule that paintEvent draws first.
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setFont(Typography::chip());
    setFixedSize(width, height);
    // The line edit keeps a little margin of its own inside these.
    const int inset = int(sidePadding) - 2;
    setTextMargins(inset, 0, inset, 0);
    setPlaceholderText(L10n::string(QStringLiteral("tag")));
    setAccessibleName(L10n::string(QStringLiteral("Add tag")));
    connect(this, &QLineEdit::returnPressed, this, &NewTagField::submitted);
}

void NewTagField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escaped();
        return;
    }
    if (event->key() == Qt::Key_Backspace && text().isEmpty()) {
        event->accept();
        if (!event->isAutoRepeat()) {
            emit backspaceWhenEmpty();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NewTagField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (EditorFocus::leavesField(event->reason())) {
        emit left();
    }
}

void NewTagField::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLineEdit::paintEvent opens its own on the same
        // widget. The capsule has to come first so that text and cursor land on top.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(
            ContinuousCorners::capsule(QRectF(rect())),
            Palette::withOpacity(Palette::accent().resolve(StyleEnvironment::isDark(this)), tintOpacity));
    }
    QLineEdit::paintEvent(event);
}

} // namespace jg
