#include "JournalGlimm/Lock/UnlockDialog.h"

#include "JournalGlimm/L10n/L10n.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

UnlockDialog::UnlockDialog(const QString& userName, const QString& reason, QWidget* parent)
    : QDialog(parent), m_prompt(new QLabel(L10n::string(QStringLiteral("Password")), this)),
      m_field(new QLineEdit(this)), m_information(new QLabel(this)), m_error(new QLabel(this)),
      m_cancel(new QPushButton(L10n::string(QStringLiteral("Cancel")), this)),
      m_unlock(new QPushButton(L10n::string(QStringLiteral("Unlock")), this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::string(QStringLiteral("Unlock Journal")));
    auto* user = new QLabel(userName, this);
    QFont bold = user->font();
    bold.setBold(true);
    user->setFont(bold);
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
    connect(m_unlock, &QPushButton::clicked, this, &UnlockDialog::unlockChosen);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(user);
    layout->addWidget(why);
    layout->addWidget(m_prompt);
    layout->addWidget(m_field);
    layout->addWidget(m_information);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    m_field->setFocus();
}

UnlockDialog::~UnlockDialog()
{
    clearField();
}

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

void UnlockDialog::setChecking(bool checking)
{
    m_field->setEnabled(!checking);
    m_unlock->setEnabled(!checking);
}

void UnlockDialog::ask(const QString& prompt, bool echo)
{
    m_prompt->setText(prompt);
    m_field->setEchoMode(echo ? QLineEdit::Normal : QLineEdit::Password);
    setChecking(false);
    m_field->setFocus();
}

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
