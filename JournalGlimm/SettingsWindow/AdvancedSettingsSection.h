#pragma once

#include "JournalGlimm/SettingsWindow/APIKeyRow.h"

#include <map>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace jg {

class AppModel;
class Fade;
class SettingsSection;
class ToggleSwitch;

// The heading that opens and closes the Advanced section: a chevron that
// turns down while open and "ADVANCED" in small spaced capitals, both in the
// soft ink. It is checked while the section is open, so assistive technology
// reads it as selected.
class DisclosureHeading final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double chevronSide = 9;
    static constexpr double spacing = 5;
    static constexpr double leadingPadding = 4;
    static constexpr double textSize = 11;
    static constexpr double tracking = 1;

    explicit DisclosureHeading(const QString& title, QWidget* parent = nullptr);

    // The words drawn: the title in the interface locale's capitals.
    QString shownText() const { return m_shownText; }
    // How far the chevron is turned, 0 (right) to 90 degrees (down).
    double chevronAngle() const { return m_angle; }
    // Turns the chevron to match the open state, easing unless told not to
    // (or under reduced motion).
    void setOpen(bool open, bool animated);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont titleFont();

    QString m_shownText;
    double m_angle = 0;
    QVariantAnimation* m_turn;
};

// The last block of the General tab, closed at each launch: under its
// heading, the switch that sends speech-to-text and tidying straight to the
// two AI vendors with the user's own keys, and while it is on, one key row
// per vendor. Opening the section asks the page to bring it into view;
// closing it does not. Key rows exist only while the section is open and the
// switch on, so a row shown again starts afresh.
class AdvancedSettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int partSpacing = 6;
    static constexpr int switchSpacing = 4;
    static constexpr double fadeSeconds = 0.15;

    explicit AdvancedSettingsSection(AppModel& model, QWidget* parent = nullptr);

    // The vendor key rows as the section builds them, in their order; each
    // checks its key with the vendor unless `setKeyCheck` named another check.
    static APIKeyRow::Vendor speechVendor();
    static APIKeyRow::Vendor languageVendor();
    // The check the row of `key` uses from its next building on.
    void setKeyCheck(SecretKey key, APIKeyRow::Check check);

    DisclosureHeading* heading() const { return m_heading; }
    // The card below the heading; hidden while the section is closed.
    SettingsSection* body() const { return m_body; }
    // The card's footer as shown; empty while the switch is off.
    QString footerText() const;
    ToggleSwitch* ownKeysSwitch() const { return m_switch; }
    // Null while the section is closed or the switch off.
    APIKeyRow* speechRow() const { return m_speechRow; }
    APIKeyRow* languageRow() const { return m_languageRow; }

private:
    void toggleOpen();
    void setUseOwnKeys(bool on);
    // Brings the card, its footer and the key rows in line with the open
    // state and the setting.
    void follow(bool animated);
    // The footer: where keys are kept, or that they are not.
    void refreshFooter();
    void buildKeyRows();
    void dropKeyRows();
    APIKeyRow::Vendor withCheck(APIKeyRow::Vendor vendor) const;

    AppModel& m_model;
    DisclosureHeading* m_heading;
    SettingsSection* m_body;
    Fade* m_bodyFade;
    ToggleSwitch* m_switch;
    QPointer<QWidget> m_keyRows;
    QPointer<APIKeyRow> m_speechRow;
    QPointer<APIKeyRow> m_languageRow;
    std::map<SecretKey, APIKeyRow::Check> m_checks;
};

} // namespace jg
