#pragma once

#include "JournalGlimm/MainWindow/ToolbarSymbolButton.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <QList>

class QAction;

namespace jg {

class AppSettings;

// The toolbar's appearance pull-down: the symbol of the current choice, and
// a menu of System, Light and Dark with the current one checked. Choosing
// stores the appearance setting at once; the windows follow it unless
// "--appearance" was given at launch.
class AppearanceToolbarMenu final : public ToolbarSymbolButton {
    Q_OBJECT

public:
    struct Choice {
        AppearancePreference value;
        const char* title; // the English key
        const char* symbol;
    };
    // In menu order.
    static const QList<Choice>& choices();
    static const Choice& choice(AppearancePreference value);

    explicit AppearanceToolbarMenu(AppSettings& settings, QWidget* parent = nullptr);

    // The menu's rows, in order.
    const QList<QAction*>& rows() const { return m_rows; }

    // Re-reads the setting.
    void refresh();

protected:
    QString symbol() const override;

private:
    // Symbols drawn for the appearance the menu opens in.
    void paintRowSymbols();

    AppSettings& m_settings;
    QList<QAction*> m_rows;
};

} // namespace jg
