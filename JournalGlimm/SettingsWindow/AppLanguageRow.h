#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace jg {

class AppModel;
class Fade;
class SettingsMenuPicker;

// The "App language" row: follow the system, Indonesian or English. The
// interface language is fixed for the life of the process, so a choice that
// would change it shows a line below the picker, worded in the chosen
// language, with a button that relaunches the application at once.
class AppLanguageRow final : public QWidget {
    Q_OBJECT

public:
    // Restarts the application with the given process arguments. The shell
    // passes its relaunch; views cannot reach the shell themselves.
    using Relaunch = std::function<void(const QStringList& arguments)>;

    static constexpr int spacing = 6;
    static constexpr int lineSpacing = 8;
    static constexpr int minimumSpacerWidth = 8;
    static constexpr int symbolSide = 12;

    // `arguments`: the whole argument list of this process as taken before
    // the application object removed its own options, handed unchanged to
    // `relaunch`.
    AppLanguageRow(AppModel& model, QStringList arguments, Relaunch relaunch, QWidget* parent = nullptr);

    // The option's text: "System" in the interface language, the language
    // names as each language writes itself.
    static QString optionText(AppLanguage choice);
    // The text of `key` (an English text) in the language that `choice`
    // stands for: looked up as usual when that is the running language, else
    // from that language's table, the key itself when the table lacks it.
    static QString textIn(AppLanguage choice, const QString& key);

    // Re-reads the setting and the recorder; safe at any time.
    void refresh();

    SettingsMenuPicker& picker() const { return *m_picker; }
    // The relaunch line, hidden while the choice needs no relaunch.
    QWidget& relaunchLine() const { return *m_line; }
    QLabel& relaunchMessage() const { return *m_message; }
    QPushButton& relaunchButton() const { return *m_relaunchButton; }

private:
    void choose(const QVariant& value);

    AppModel& m_model;
    QStringList m_arguments;
    Relaunch m_relaunch;
    SettingsMenuPicker* m_picker;
    QWidget* m_line;
    QLabel* m_message;
    QPushButton* m_relaunchButton;
    Fade* m_lineFade;
};

} // namespace jg
