#pragma once

#include <QLineEdit>

namespace jg {

class AccountController;

// The six-digit code field that both sign-in forms use: 18 px medium
// monospaced digits, the "123456" prompt, and a validator that cleans what
// is typed or pasted to the controller's rule so a letter never shows, not
// even for a frame. Edits go to `account.code`; `showCode` puts the
// controller's cleaned value back with the cursor at the end.
class CodeField final : public QLineEdit {
    Q_OBJECT

public:
    static constexpr double fontSize = 18;

    CodeField(AccountController& account, int width, QWidget* parent = nullptr);

    void showCode(const QString& code);

    static QFont font();
};

} // namespace jg
