/*
 * Shows a window-modal password prompt and reports the user's choice by signal, leaving the check
 * itself to its caller. The caller places it with keepClearOf(), opens it, and on unlockChosen
 * takes the text and calls setChecking(true). While the check runs, ask() can reopen the field for
 * a further prompt; after a refusal setChecking(false) does so for another try. Typed text is
 * handed out by takeTypedText(), which empties the field as it does so.
 */
#include "JournalGlimm/Lock/UnlockDialog.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/TokenLabel.h"

#include <algorithm>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace jg {

UnlockDialog::UnlockDialog(const QString& userName, const QString& reason, QWidget* parent)
    : QDialog(parent), m_prompt(new QLabel(L10n::string(QStringLiteral("Password")), this)),
      m_field(new QLineEdit(this)), m_information(new QLabel(this)),
      m_error(new TokenLabel(Palette::recordText(), QFont(), this)),
      m_cancel(new QPushButton(L10n::string(QStringLiteral("Cancel")), this)),
      m_unlock(new QPushButton(L10n::string(QStringLiteral("Unlock")), this)), m_busy(new QWidget(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::string(QStringLiteral("Unlock Journal")));
    auto* user = new QLabel(userName, this);
    QFont bold = user->font();
    bold.setBold(true);
    user->setFont(bold);
    // The reason completes the sentence, so it has to be a phrase that reads on after "trying to".
    auto* why = new QLabel(L10n::format(QStringLiteral("Journal Glimm is trying to %@."), reason), this);
    why->setWordWrap(true);
    m_field->setEchoMode(QLineEdit::Password);
    m_prompt->setBuddy(m_field);
    for (QLabel* line : {m_information, m_error}) {
        line->setWordWrap(true);
        line->hide();
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(m_unlock, QDialogButtonBox::AcceptRole);
    m_unlock->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Unlock does not accept the dialog: it stays open until the caller hides it, which lets a
    // wrong password be retried in place.
    connect(m_unlock, &QPushButton::clicked, this, &UnlockDialog::unlockChosen);

    // A wrong password takes the stack seconds on purpose: the turning
    // sign says the dialog has not hung meanwhile.
    auto* busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->addWidget(new SpinnerView(m_busy));
    busyRow->addWidget(new QLabel(L10n::string(QStringLiteral("Checking…")), m_busy));
    m_busy->setVisible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_busy);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(user);
    layout->addWidget(why);
    layout->addWidget(m_prompt);
    layout->addWidget(m_field);
    layout->addWidget(m_information);
    layout->addWidget(m_error);
    layout->addLayout(bottom);
    // A title bar too narrow for the title cuts it in the middle.
    QFont titleFont = font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(shownTitle()) + titleBarRoom);
    m_field->setFocus();
}

// The title with the application's display name added, unless it is already in there. With the
// name "Notes", "Unlock Journal" becomes "Unlock Journal — Notes"; with "Journal" it stays as it
// is.
QString UnlockDialog::shownTitle() const
{
    const QString application = QGuiApplication::applicationDisplayName();
    if (application.isEmpty() || windowTitle().contains(application)) {
        return windowTitle();
    }
    return windowTitle() + QStringLiteral(" \u2014 ") + application;
}

// Takes global coordinates and tries below, above, right and left of the area in that order,
// keeping the first place where the whole frame fits the screen's available space.
void UnlockDialog::keepClearOf(const QRect& area)
{
    adjustSize();
    // Before the desktop has framed the dialog its title bar is not counted
    // yet: room is kept for one.
    const QSize size = frameGeometry().size() == this->size() ? this->size() + QSize(0, titleBarHeight)
                                                              : frameGeometry().size();
    // No screen lies under the area's centre: the room stays null and the first place, below, is
    // taken unchecked.
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    const int centredX = area.center().x() - size.width() / 2;
    const int centredY = area.center().y() - size.height() / 2;
    // QRect::bottom() and right() name the last pixel inside, hence the + 1: an area from y 100,
    // 200 high, has bottom() 299, and the dialog goes to 300 + clearance.
    const QPoint places[] = {
        {centredX, area.bottom() + 1 + clearance},
        {centredX, area.top() - clearance - size.height()},
        {area.right() + 1 + clearance, centredY},
        {area.left() - clearance - size.width(), centredY},
    };
    for (const QPoint& place : places) {
        const QRect wanted(place, size);
        if (room.isNull() || room.contains(wanted)) {
            move(place);
            return;
        }
    }
    // No side has room: below, pulled onto the screen, covering the least.
    QRect wanted(places[0], size);
    wanted.moveBottom(std::min(wanted.bottom(), room.bottom()));
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow. A dialog wider than the screen therefore starts at the screen's left edge.
    wanted.moveLeft(
        std::clamp(wanted.left(), room.left(), std::max(room.left(), room.right() - size.width())));
    move(wanted.topLeft());
}

UnlockDialog::~UnlockDialog()
{
    // Covers text that was typed but never taken, as after Cancel; the field is a child and still
    // exists here.
    clearField();
}

// Empties the field, so a second call returns nothing until the user types again. The returned
// bytes are the caller's to look after.
QByteArray UnlockDialog::takeTypedText()
{
    QByteArray typed = m_field->text().toUtf8();
    clearField();
    return typed;
}

void UnlockDialog::clearField()
{
    // Overwritten before it is emptied, so the text's own buffer does not
    // keep the password until it is reused.
    m_field->setText(QString(m_field->text().size(), QLatin1Char(' ')));
    m_field->clear();
}

// Cancel is left enabled, so a running check can still be called off. The field is enabled before
// it gets the focus, because a disabled widget cannot take it.
void UnlockDialog::setChecking(bool checking)
{
    m_field->setEnabled(!checking);
    m_unlock->setEnabled(!checking);
    m_busy->setVisible(checking);
    if (!checking) {
        m_field->setFocus();
    }
}

bool UnlockDialog::isChecking() const
{
    // The spinner row's visibility is the only record of the state. Asking relative to the dialog
    // gives the right answer even while the dialog itself is hidden.
    return m_busy->isVisibleTo(this);
}

void UnlockDialog::ask(const QString& prompt, bool echo)
{
    m_prompt->setText(prompt);
    m_field->setEchoMode(echo ? QLineEdit::Normal : QLineEdit::Password);
    // The field is still disabled from the answer before, so it has to be opened for this one.
    setChecking(false);
    m_field->setFocus();
}

// Errors and information have separate lines, so setting one leaves the other standing. Empty text
// hides the line, which is how an old refusal is cleared before the next check.
void UnlockDialog::showMessage(const QString& text, bool isError)
{
    QLabel* line = isError ? m_error : m_information;
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

QString UnlockDialog::promptText() const
{
    return m_prompt->text();
}

QString UnlockDialog::informationText() const
{
    return m_information->text();
}

QString UnlockDialog::errorText() const
{
    return m_error->text();
}

} // namespace jg
