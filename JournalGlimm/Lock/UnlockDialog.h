#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace jg {

// Asks for the user's login password to unlock the journal: the user's name,
// the reason, the password field, the login stack's information and error
// lines, and Cancel and Unlock. Window-modal on the main window. It checks
// nothing itself: Unlock only says that the typed text is ready.
class UnlockDialog final : public QDialog {
    Q_OBJECT

public:
    UnlockDialog(const QString& userName, const QString& reason, QWidget* parent);
    ~UnlockDialog() override;

    // The typed text, taken out of the field, which is left empty. The
    // caller wipes it after use.
    QByteArray takeTypedText();
    // While the login stack works, nothing can be typed or chosen but Cancel.
    void setChecking(bool checking);
    // A later prompt of the login stack: its text above the field, the
    // typing shown only when `echo`.
    void ask(const QString& prompt, bool echo);
    // A message of the login stack, under the field.
    void showMessage(const QString& text, bool isError);

    QLineEdit* field() const { return m_field; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString promptText() const;
    QString informationText() const;
    QString errorText() const;

signals:
    // Unlock was chosen (or Return pressed) with the field ready.
    void unlockChosen();

private:
    void clearField();

    QLabel* m_prompt;
    QLineEdit* m_field;
    QLabel* m_information;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_unlock;
};

} // namespace jg
