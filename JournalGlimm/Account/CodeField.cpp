#include "JournalGlimm/Account/CodeField.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalServices/Account/AccountInput.h"

#include <QValidator>

namespace jg {

namespace {

// Keeps the field to six ASCII digits, also for what is pasted into it:
// "123 456" lands as "123456" rather than being refused whole.
class CodeValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        const qsizetype digitsBefore = AccountInput::sanitizedCode(input.left(position)).size();
        input = AccountInput::sanitizedCode(input);
        position = int(std::min(digitsBefore, input.size()));
        // Always acceptable: a line edit reports Return only for acceptable
        // text, and Return with fewer digits must still reach the controller.
        return Acceptable;
    }
};

} // namespace

CodeField::CodeField(AccountController& account, int width, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("123456"));
    setAccessibleName(L10n::string(QStringLiteral("Six-digit code")));
    setFont(font());
    setFixedWidth(width);
    setValidator(new CodeValidator(this));
    // The nearest this desktop has to a one-time-code content type.
    setInputMethodHints(Qt::ImhDigitsOnly);
    connect(this, &QLineEdit::textEdited, &account,
            [&account](const QString& text) { account.setCode(text); });
}

void CodeField::showCode(const QString& code)
{
    if (text() != code) {
        setText(code);
    }
    setCursorPosition(int(text().size()));
}

QFont CodeField::font()
{
    QFont font = Typography::systemFont(fontSize, QFont::Medium);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

} // namespace jg
