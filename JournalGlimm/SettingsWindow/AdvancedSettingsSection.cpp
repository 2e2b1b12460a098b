/*
 * Draws the folding heading of the advanced settings and runs the section below it, with the
 * own-keys switch and one key row per vendor. Whether the section is open and whether own keys are
 * used are kept in the model, not in the widgets: a click on the heading or the switch only
 * changes the model. The change signals then lead to `follow`, which brings the heading, footer,
 * body and key rows in line with both values. The key rows exist only while the section is open
 * with own keys on, so they are built and deleted as these values change.
 */
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalServices/Http/ProviderHealth.h"
#include "JournalServices/Http/ProviderSession.h"

#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

QString advancedText(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

constexpr int turnMilliseconds = 150;

} // namespace

// MARK: - Heading

DisclosureHeading::DisclosureHeading(const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_shownText(ICUText::upperCased(title, L10n::localeId())),
      m_turn(new QVariantAnimation(this))
{
    // The button keeps the title as written, for its text and for assistive tools; the upper-cased
    // copy is only measured and painted.
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn->setDuration(turnMilliseconds);
    m_turn->setEasingCurve(QEasingCurve::OutQuad);
    // Each step of the animation stores the angle before asking for a repaint, so `m_angle` is
    // what is on screen even when a turn is cut short.
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

// Measuring and painting both take the font from here; a different font in either would clip the
// title or leave a gap after it.
QFont DisclosureHeading::titleFont()
{
    QFont font = Typography::systemFont(textSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A turn starts from the angle now shown, so a quick second click does not jump: closing at 40
// degrees turns from 40 back to 0. With reduced motion, or while the heading is not visible, the
// angle is set at once.
void DisclosureHeading::setOpen(bool open, bool animated)
{
    setChecked(open);
    // Positive angles turn clockwise in QPainter, so 90 makes the right-pointing chevron point
    // down.
    const double target = open ? 90 : 0;
    m_turn->stop();
    if (animated && !Motion::reduced() && isVisible()) {
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(target);
        m_turn->start();
    } else {
        m_angle = target;
        update();
    }
}

QSize DisclosureHeading::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // The same sum places the title in `paintEvent`; a change to the paddings has to reach both.
    const double width = leadingPadding + chevronSide + spacing + metrics.horizontalAdvance(m_shownText);
    const double height = std::max(chevronSide, metrics.height());
    // Rounded up, since a width cut to whole pixels could clip the last letter.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void DisclosureHeading::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Palette::inkSoft().resolve(StyleEnvironment::isDark(this));
    const double middle = height() / 2.0;

    painter.save();
    // The origin moves to the middle of the chevron, so that it turns in place. Restoring the
    // painter afterwards keeps the title upright and in widget coordinates.
    painter.translate(leadingPadding + chevronSide / 2, middle);
    painter.rotate(m_angle);
    Symbols::paint(painter, QRectF(-chevronSide / 2, -chevronSide / 2, chevronSide, chevronSide),
                   QStringLiteral("chevron.right"), ink);
    painter.restore();

    painter.setFont(titleFont());
    painter.setPen(ink);
    const double left = leadingPadding + chevronSide + spacing;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_shownText);
}

// MARK: - Section

APIKeyRow::Vendor AdvancedSettingsSection::speechVendor()
{
    return {
        .title = advancedText("ElevenLabs API key"),
        .key = SecretKey::elevenLabsAPIKey,
        .provider = QStringLiteral("ElevenLabs"),
        .blurb = advancedText("ElevenLabs turns your voice into text."),
        .keyPage = QUrl(QStringLiteral("https://elevenlabs.io/app/settings/api-keys")),
        .test =
            [](const SecretStore& secrets, std::stop_token stop) {
                // Runs on a worker thread when the row tests its key. The function captures
                // nothing, so it may outlast the row that started it.
                return ProviderHealth::checkElevenLabs(secrets, *ProviderSession::shared(),
                                                       ProviderHealth::elevenLabsUserEndpoint(), stop);
            },
    };
}

APIKeyRow::Vendor AdvancedSettingsSection::languageVendor()
{
    return {
        .title = advancedText("DeepSeek API key"),
        .key = SecretKey::deepSeekAPIKey,
        .provider = QStringLiteral("DeepSeek"),
        .blurb = advancedText("DeepSeek tidies it and writes the title, summary and tags."),
        .keyPage = QUrl(QStringLiteral("https://platform.deepseek.com/api_keys")),
        .test =
            [](const SecretStore& secrets, std::stop_token stop) {
                return ProviderHealth::checkDeepSeek(secrets, *ProviderSession::shared(),
                                                     ProviderHealth::deepSeekModelsEndpoint(), stop);
            },
    };
}

AdvancedSettingsSection::AdvancedSettingsSection(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_heading(new DisclosureHeading(advancedText("Advanced"))),
      m_body(new SettingsSection(std::nullopt, std::nullopt)),
      m_bodyFade(new Fade(m_body, fadeSeconds, QEasingCurve::OutQuad)), m_switch(new ToggleSwitch(QString()))
{
    SettingsPage::setViewId(this, QStringLiteral("advanced"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(partSpacing);
    column->addWidget(m_heading, 0, Qt::AlignLeft);
    column->addWidget(m_body);

    const QString label = advancedText("Use my own API keys (advanced)");
    m_switch->setAccessibleName(label);
    m_switch->setCheckable(true);
    // Set before `toggled` is connected, so showing the stored value does not count as a change by
    // the user.
    m_switch->setChecked(m_model.settings().useOwnKeys());
    auto* switchBlock = new QWidget;
    auto* switchColumn = new QVBoxLayout(switchBlock);
    switchColumn->setContentsMargins(0, 0, 0, 0);
    switchColumn->setSpacing(switchSpacing);
    switchColumn->addWidget(new SettingsRow(label, m_switch));
    QLabel* note =
        settingsNote(advancedText("For testing. With this on, recordings and text go straight to ElevenLabs "
                                  "and DeepSeek with your own keys instead of through Journal Glimm's "
                                  "service."));
    note->setWordWrap(true);
    switchColumn->addWidget(note);
    m_body->content()->addWidget(switchBlock);

    AdvancedSettingsState& state = m_model.advancedSettings();
    connect(m_heading, &QAbstractButton::clicked, this, &AdvancedSettingsSection::toggleOpen);
    connect(&state, &AdvancedSettingsState::expandedChanged, this, [this] { follow(true); });
    connect(m_switch, &QAbstractButton::toggled, this, &AdvancedSettingsSection::setUseOwnKeys);
    connect(&m_model.settings(), &AppSettings::useOwnKeysChanged, this, [this] {
        const bool on = m_model.settings().useOwnKeys();
        // When the user flipped the switch, it already agrees here. When the setting changed
        // elsewhere, moving the switch calls `setUseOwnKeys`, which finds the value equal and
        // returns, so the round trip ends.
        if (m_switch->isChecked() != on) {
            m_switch->setChecked(on);
        }
        follow(true);
    });
    connect(&m_model, &AppModel::keysKeptForThisRunChanged, this, &AdvancedSettingsSection::refreshFooter);
    // The first pass is made without animation: the section appears in the state the model holds.
    follow(false);
}

QString AdvancedSettingsSection::footerText() const
{
    return m_body->footer();
}

// Checks are looked up when the key rows are built, so one set while the rows exist takes effect
// only the next time they are made. A second check for the same key replaces the first.
void AdvancedSettingsSection::setKeyCheck(SecretKey key, APIKeyRow::Check check)
{
    m_checks[key] = std::move(check);
}

void AdvancedSettingsSection::toggleOpen()
{
    AdvancedSettingsState& state = m_model.advancedSettings();
    // Opening brings the section into view; closing leaves the page where
    // it is. `reveal()` is both the opening and the request.
    if (state.expanded()) {
        // The choice rests on the model's state, not on the heading's checked state, which Qt has
        // already flipped by the time `clicked` arrives.
        state.setExpanded(false);
    } else {
        state.reveal();
    }
}

void AdvancedSettingsSection::setUseOwnKeys(bool on)
{
    AppSettings& settings = m_model.settings();
    if (settings.useOwnKeys() == on) {
        return;
    }
    settings.setUseOwnKeys(on);
    // The routing reads the setting together with the key flags, read again
    // here. It follows both itself: a move of its mode is logged, rebuilds
    // the runner and resumes the entries that waited; a runner built here
    // first would hide the move from it.
    m_model.refreshKeyPresence();
}

// With own keys off the footer is empty and hidden. With them on, the text depends on whether a
// key is held for this run only, because the usual sentence says that keys are stored.
void AdvancedSettingsSection::refreshFooter()
{
    const bool ownKeys = m_model.settings().useOwnKeys();
    QLabel* footer = m_body->footerLabel();
    if (!ownKeys) {
        footer->clear();
    } else if (m_model.keysKeptForThisRun()) {
        footer->setText(AppModel::keysNotKeptText());
    } else {
        footer->setText(
            advancedText("Keys are stored in your Keychain and never leave this Mac except to the "
                         "provider."));
    }
    footer->setVisible(ownKeys);
}

// May be called at any time and repeatedly, as it works from the current values. Open with own
// keys off, for example, drops the rows but shows the body with its switch; closed drops the rows
// whatever the switch says.
void AdvancedSettingsSection::follow(bool animated)
{
    const bool open = m_model.advancedSettings().expanded();
    const bool ownKeys = m_model.settings().useOwnKeys();
    m_heading->setOpen(open, animated);

    refreshFooter();

    if (!open || !ownKeys) {
        dropKeyRows();
    }
    if (open) {
        m_bodyFade->setShown(true, animated);
    } else if (animated && m_bodyFade->isShown()) {
        // Gone at once, so nothing in it takes a click or focus while its
        // picture fades.
        m_bodyFade->hideLeavingPicture();
    } else {
        m_bodyFade->setShown(false, false);
    }
    // Existing rows are kept, so another pass does not wipe a half-typed key. Building comes after
    // the body is shown, because a row reads its key's source on its show event, which Qt sends
    // only once its parents are visible.
    if (open && ownKeys && !m_keyRows) {
        buildKeyRows();
    }
}

// Works on its own copy of the vendor and swaps only the test; title, key and link stay as they
// were.
APIKeyRow::Vendor AdvancedSettingsSection::withCheck(APIKeyRow::Vendor vendor) const
{
    if (const auto check = m_checks.find(vendor.key); check != m_checks.end()) {
        vendor.test = check->second;
    }
    return vendor;
}

void AdvancedSettingsSection::buildKeyRows()
{
    m_keyRows = new QWidget;
    auto* rows = new QVBoxLayout(m_keyRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(SettingsSection::contentSpacing);
    m_speechRow = new APIKeyRow(m_model, withCheck(speechVendor()));
    m_languageRow = new APIKeyRow(m_model, withCheck(languageVendor()));
    rows->addWidget(new SettingsDivider);
    rows->addWidget(m_speechRow);
    rows->addWidget(new SettingsDivider);
    rows->addWidget(m_languageRow);
    // Adding the container to the layout gives it a parent. Shown before that, it would open as a
    // window of its own.
    m_body->content()->addWidget(m_keyRows);
    // At once rather than when the layout gets to it, so the rows read where
    // their keys come from as the section opens.
    m_keyRows->show();
}

void AdvancedSettingsSection::dropKeyRows()
{
    if (!m_keyRows) {
        return;
    }
    // Hidden first: each row saves what was typed and stops its test as it
    // leaves the screen.
    m_keyRows->hide();
    // Deletes both rows with their container. A save begun by hiding goes on without its row: it
    // took the typed text beforehand and checks that the row still exists before touching it
    // again.
    delete m_keyRows;
}

} // namespace jg
