#pragma once

#include <QObject>

namespace jg {

// Whether the Advanced section of the General settings tab is open, and a
// counter of requests to bring it into view. Anything that wants the user
// to see that section (a notice about missing keys, a launch option) calls
// `reveal()` and then asks for the settings window; the General page jumps
// to the section when it next shows, or at once when it is on screen.
// Lives as long as the model and starts afresh at each launch.
class AdvancedSettingsState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(qint64 scrollToken READ scrollToken NOTIFY scrollTokenChanged)
    Q_PROPERTY(qint64 tabToken READ tabToken NOTIFY tabTokenChanged)

public:
    explicit AdvancedSettingsState(QObject* parent = nullptr) : QObject(parent) {}

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Only grows: each raise is one more request to jump to the section.
    qint64 scrollToken() const { return m_scrollToken; }

    // Opens the section and asks for it to be scrolled into view.
    void reveal();
    // Only grows: each raise asks the Settings window to show General.
    qint64 tabToken() const { return m_tabToken; }
    // reveal(), and the Settings window shows General for it whatever tab it
    // was left on: for a user sent there to set something in the section
    // (the Ask sheet's key notice).
    void revealOnItsTab();

signals:
    void expandedChanged();
    void scrollTokenChanged();
    void tabTokenChanged();

private:
    bool m_expanded = false;
    qint64 m_scrollToken = 0;
    qint64 m_tabToken = 0;
};

} // namespace jg
