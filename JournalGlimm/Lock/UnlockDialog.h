#pragma once

#include <QByteArray>
#include <QDialog>
#include <QLatin1StringView>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace jg {

// Asks for the user's login password to unlock the journal: the user's name,
// the reason, the password field, the login stack's information and error
// lines, a busy sign while the stack works, and Cancel and Unlock.
// Window-modal on the main window, wide enough for its whole title. It
// checks nothing itself: Unlock only says that the typed text is ready.
class UnlockDialog final : public QDialog {
    Q_OBJECT

public:
    // Room a title bar takes beside the title: its buttons and margins.
    static constexpr int titleBarRoom = 150;
    // The height a title bar adds, as far as placing the dialog goes.
    static constexpr int titleBarHeight = 32;
    // Space between the dialog and what it keeps clear of.
    static constexpr int clearance = 16;
    // The object name of what the dialog opens beside rather than over (the
    // lock screen's card with its unlock button and error line).
    static constexpr QLatin1StringView keepClearName{"unlock-dialog-keeps-clear"};

    UnlockDialog(const QString& userName, const QString& reason, QWidget* parent);
    ~UnlockDialog() override;

    // The title as the desktop's title bar shows it: the window title and,
    // after a dash, the application's name.
    QString shownTitle() const;
    // Moves the dialog next to `area` (global coordinates), below it where
    // the screen has room, else above, to the right or to the left, so it
    // covers none of it.
    void keepClearOf(const QRect& area);

    // The typed text, taken out of the field, which is left empty. The
    // caller wipes it after use.
    QByteArray takeTypedText();
    // While the login stack works, nothing can be typed or chosen but
    // Cancel, and the busy sign turns.
    void setChecking(bool checking);
    bool isChecking() const;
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
    QWidget* busySign() const { return m_busy; }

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
    QWidget* m_busy;
};

} // namespace jg
