/*
 * Shows an entry's language as a text label with a chevron, and offers a menu to change it or
 * transcribe again. The menu is built once in the constructor; setEntry() then brings label, check
 * mark and the re-transcribe item in line with the entry. Choices go out through the two
 * callbacks, and the label changes only when setEntry() is called again.
 */
#include "JournalGlimm/EntryPage/LanguageMenuButton.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace jg {

namespace {

// Must equal the code of the last item in items(): selection() returns it to find the item to
// check, and choose() turns it back into no language.
const QString other = QStringLiteral("other");

} // namespace

const QList<LanguageMenuButton::Item>& LanguageMenuButton::items()
{
    static const QList<Item> items = {{"Indonesian", "id"}, {"English", "en"}, {"Other", "other"}};
    return items;
}

QString LanguageMenuButton::label(const std::optional<QString>& language)
{
    const std::optional<QString> code = LanguageCode::normalized(language);
    if (!code) {
        return L10n::string(QStringLiteral("Language"));
    }
    // A code without a display name is shown as the code itself.
    return LanguageCode::displayName(code, L10n::locale()).value_or(*code);
}

QString LanguageMenuButton::selection(const std::optional<QString>& language)
{
    const std::optional<QString> code = LanguageCode::normalized(language);
    // No language compares unequal to both and falls through to "other". So does a code such as
    // "fr": the label still names that language while the menu checks Other.
    if (code == QLatin1String("en") || code == QLatin1String("id")) {
        return *code;
    }
    return other;
}

LanguageMenuButton::LanguageMenuButton(Actions actions, QWidget* parent)
    : QToolButton(parent), m_actions(std::move(actions))
{
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button owns the menu, and the menu owns the group and its actions. The group is
    // exclusive by default, so one language at a time is checked.
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(menu);
    for (const Item& item : items()) {
        QAction* action = menu->addAction(L10n::string(QString::fromLatin1(item.title)));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(item.code));
        group->addAction(action);
        const QString code = QString::fromLatin1(item.code);
        connect(action, &QAction::triggered, this, [this, code] { choose(code); });
        m_languageActions.append(action);
    }
    m_separator = menu->addSeparator();
    m_retranscribe = menu->addAction(L10n::string(QStringLiteral("Re-transcribe in this language")));
    connect(m_retranscribe, &QAction::triggered, this, [this] { m_actions.retranscribe(); });
    setMenu(menu);
}

void LanguageMenuButton::setEntry(const Entry& entry, bool busy, bool audioAvailable)
{
    const QString shown = label(entry.language);
    // The size hint follows the label's width, so a new label needs a new layout as well as a
    // repaint.
    if (shown != m_label) {
        m_label = shown;
        updateGeometry();
        update();
    }
    setAccessibleName(L10n::string(QStringLiteral("Language")) + QStringLiteral(": ") + m_label);
    setToolTip(L10n::string(entry.isTyped() ? QStringLiteral("Language of this entry")
                                            : QStringLiteral("Spoken language of this entry")));
    const QString selected = selection(entry.language);
    for (QAction* action : std::as_const(m_languageActions)) {
        // setChecked() does not emit triggered, so bringing the menu in line with the entry never
        // calls choose().
        action->setChecked(action->data().toString() == selected);
    }
    // A typed entry has no recording to transcribe, so the item goes together with its separator.
    m_separator->setVisible(!entry.isTyped());
    m_retranscribe->setVisible(!entry.isTyped());
    m_retranscribe->setEnabled(!busy && audioAvailable);
}

QSize LanguageMenuButton::sizeHint() const
{
    const QFontMetricsF metrics(Typography::meta());
    // The same sum places the chevron in paintEvent(), so the two must change together. A label
    // 50.3 wide gives 50.3 + 4 + 7 = 61.3, rounded up to 62 so that the chevron is not cut.
    const double width = metrics.horizontalAdvance(m_label) + chevronSpacing + chevronSide;
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void LanguageMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& tint = Palette::accentText().resolve(StyleEnvironment::isDark(this));
    painter.setFont(Typography::meta());
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    const double left = QFontMetricsF(Typography::meta()).horizontalAdvance(m_label) + chevronSpacing;
    // Centred in the height: at 16 high the chevron's top is (16 - 7) / 2 = 4.5.
    const QRectF chevron(left, (height() - chevronSide) / 2, chevronSide, chevronSide);
    Symbols::paint(painter, chevron, QStringLiteral("chevron.down"), tint);
}

void LanguageMenuButton::choose(const QString& code)
{
    m_actions.setLanguage(code == other ? std::nullopt : std::optional<QString>(code));
}

} // namespace jg
