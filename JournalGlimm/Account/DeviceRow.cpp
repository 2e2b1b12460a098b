/*
 * Turns one account session into a list row with a symbol, name, detail line and, for other
 * devices, a button that revokes the session. Static functions derive the texts from the session
 * record: `lookOf` finds the platform in a small table, `platformName` and `symbol` read the
 * entry, and `name` and `detail` build on `platformName`. The constructor keeps its own copy of
 * the session and builds the widgets from it once. After that `refresh` changes just what time and
 * the controller's busy state affect, so a changed session needs a new row.
 */
#include "JournalGlimm/Account/DeviceRow.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// A plain aggregate of string literals, so the table needs no construction at run time and
// pointers into it stay valid for the whole run.
struct PlatformLook {
    const char* platform; // lower case
    const char* symbol;
    const char* name; // empty: the service's own word
    bool looksUp;     // the name is a text of the interface
};

// Keys must be lower case, because `lookOf` lowers the device's word and not the key. "macos" and
// "mac" are two spellings that end in the same look.
const PlatformLook platforms[] = {
    {"macos", "laptopcomputer", "Mac", false},
    {"mac", "laptopcomputer", "Mac", false},
    {"web", "globe", "Web", true},
    {"telegram", "paperplane", "Telegram", false},
    {"cli", "terminal", "Command line", true},
};

// Returns null for a platform that is not in the table, the empty one included. Callers must
// supply their own fallback: `symbol` takes a generic computer, `platformName` the service's word.
const PlatformLook* lookOf(const DeviceInfo& device)
{
    const QString platform = device.platform.toLower();
    for (const PlatformLook& look : platforms) {
        if (platform == QLatin1String(look.platform)) {
            return &look;
        }
    }
    return nullptr;
}

// Spaces and tabs only: a version is one line.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    // Both ends move inward until they meet a character that is not blank. For "\t1.2 " start
    // stops at 1 and end at 4, so mid(1, 3) gives "1.2". With nothing but blanks start reaches end
    // and the result is empty, which `detail` takes as no version.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    };
    while (start < end && blank(text.at(start))) {
        ++start;
    }
    while (end > start && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

// The device's symbol, in the accent's text colour, centred in its frame.
class DeviceSymbol final : public QWidget {
public:
    explicit DeviceSymbol(QString symbol) : m_symbol(std::move(symbol))
    {
        setFixedSize(DeviceRow::symbolFrameWidth, DeviceRow::symbolFrameWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = DeviceRow::symbolSize;
        // Centres the 15 px symbol in the 22 px frame, which leaves 3.5 px on each side. The fixed
        // frame keeps the names of all rows aligned whatever the symbol's shape.
        const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
        Symbols::paint(painter, square, m_symbol,
                       Palette::accentText().resolve(StyleEnvironment::isDark(this)));
    }

private:
    QString m_symbol;
};

// "This Mac": the chip type in the accent's text colour on a capsule of the
// accent at 13 %, never squeezed.
class ThisComputerPill final : public QWidget {
public:
    static constexpr double sidePadding = 7;
    static constexpr int height = 18;
    static constexpr double tintOpacity = 0.13;

    ThisComputerPill() : m_text(L10n::string(QStringLiteral("This Mac")))
    {
        // The text is painted by hand, with no label behind it, so assistive tools learn it from
        // this name.
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Rounded up so that a fractional advance never cuts the last letter: 46.2 becomes 47, and
        // with 7 px on both sides the pill is 61 px wide.
        const double width = std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(m_text));
        return {int(width + 2 * sidePadding), height};
    }
    // The same as the hint, so a narrow layout takes the space from the name label, which may
    // shrink to 24 px.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved on every paint rather than stored, so a switch between light and dark shows at
        // the next repaint.
        const bool dark = StyleEnvironment::isDark(this);
        painter.fillPath(ContinuousCorners::capsule(QRectF(0, 0, width(), height)),
                         Palette::withOpacity(Palette::accent().resolve(dark), tintOpacity));
        painter.setFont(Typography::chip());
        painter.setPen(Palette::accentText().resolve(dark));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

} // namespace

QString DeviceRow::symbol(const DeviceInfo& device)
{
    const PlatformLook* look = lookOf(device);
    return QString::fromLatin1(look ? look->symbol : "desktopcomputer");
}

QString DeviceRow::platformName(const DeviceInfo& device)
{
    const PlatformLook* look = lookOf(device);
    if (!look) {
        // Unknown platforms keep the service's spelling and case, since just the comparison was
        // made in lower case. This can be empty, and `name` and `detail` both check for that.
        return device.platform;
    }
    const QString name = QString::fromLatin1(look->name);
    // Product names stay as they are in every language, while "Web" and "Command line" go through
    // the interface's translations.
    return look->looksUp ? L10n::string(name) : name;
}

QString DeviceRow::name(const DeviceInfo& device)
{
    // A name of nothing but whitespace counts as no name and falls through to the platform.
    const QString own = device.name.trimmed();
    if (!own.isEmpty()) {
        return own;
    }
    const QString platform = platformName(device);
    return platform.isEmpty() ? L10n::string(QStringLiteral("Unknown device")) : platform;
}

// Collects the parts that have something to say and joins them. This computer, named "Work
// laptop", on "macos" with version "2.1" and a last-seen time gives "Active now · Mac · 2.1";
// named "Mac" it gives "Active now · 2.1".
QString DeviceRow::detail(const AccountSession& session, const QDateTime& now)
{
    QStringList parts;
    // Without a last-seen time even the current session gets no "Active now".
    if (session.lastSeenAt) {
        parts.append(session.current ? L10n::string(QStringLiteral("Active now"))
                                     : L10n::format(QStringLiteral("Last seen %@"),
                                                    AccountText::relative(*session.lastSeenAt, now)));
    }
    const QString platform = platformName(session.device);
    // Compared with the name as displayed, so a device without its own name, whose title already
    // is the platform, does not repeat it here.
    if (!platform.isEmpty() && platform != name(session.device)) {
        parts.append(platform);
    }
    const QString version = trimmedOfSpacesAndTabs(session.device.appVersion);
    if (!version.isEmpty()) {
        parts.append(version);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Members initialise in the order the header declares them. `m_session` must stay ahead of the
// symbol and the name, which read it, because the `session` parameter has been moved from by then.
DeviceRow::DeviceRow(AccountController& account, AccountSession session, QWidget* parent)
    : QWidget(parent), m_account(account), m_session(std::move(session)), m_symbol(symbol(m_session.device)),
      m_name(new QLabel(name(m_session.device))), m_pill(new ThisComputerPill), m_detail(new QLabel)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new DeviceSymbol(m_symbol), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    // The name is outside text. On automatic detection a QLabel would render something like
    // "<b>Mac</b>" as markup instead of showing it.
    m_name->setTextFormat(Qt::PlainText);
    nameLine->addWidget(m_name, 0, Qt::AlignVCenter);
    nameLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    m_pill->setVisible(m_session.current);
    texts->addLayout(nameLine);
    // In a narrow window the lines give way rather than widen the page.
    m_name->setMinimumWidth(24);
    m_detail->setMinimumWidth(24);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Typography::small());
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    if (!m_session.current) {
        auto* revoke = new QPushButton(L10n::string(QStringLiteral("Revoke")));
        revoke->setToolTip(L10n::string(QStringLiteral("Sign this device out")));
        revoke->setAutoDefault(false);
        // Captures the controller and a copy of the id, so the call needs nothing from the row
        // itself. With the row as context, the connection ends when the row is destroyed.
        connect(revoke, &QPushButton::clicked, this,
                [account = &m_account, id = m_session.id] { account->revoke(id); });
        row->addWidget(revoke, 0, Qt::AlignVCenter);
        // Stays null on this computer's own row, which is why `refresh` tests it.
        m_revoke = revoke;
    }
    refresh();
}

void DeviceRow::refresh()
{
    // `now()` hands back the clock and the second pair of parentheses reads it. The session copy
    // is unchanged, so what moves between calls is the relative time.
    m_detail->setText(detail(m_session, m_account.now()()));
    // A hidden label takes no room in the layout, so a row without details does not keep an empty
    // line.
    m_detail->setVisible(!m_detail->text().isEmpty());
    if (m_revoke) {
        m_revoke->setEnabled(!m_account.isWorking());
    }
}

QString DeviceRow::shownName() const
{
    return m_name->text();
}

QString DeviceRow::shownDetail() const
{
    return m_detail->text();
}

bool DeviceRow::showsThisComputerPill() const
{
    // `isHidden` reports the pill's own flag. `isVisible` would also be false whenever the row or
    // its window is not on screen.
    return !m_pill->isHidden();
}

} // namespace jg
