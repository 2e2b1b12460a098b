#include "JournalGlimm/SettingsWindow/SettingsChrome.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace jg {

namespace {

// Labels in the soft ink: the application palette's placeholder colour is
// inkSoft in every style and appearance.
QLabel* softLabel(const QFont& font)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

const DynamicColor& statusColor(StatusPill::Kind kind)
{
    switch (kind) {
    case StatusPill::Kind::works:
        return Palette::sage();
    case StatusPill::Kind::failed:
        return Palette::recordText();
    case StatusPill::Kind::testing:
        break;
    }
    return Palette::inkSoft();
}

// The height of `text` wrapped into `width` in `font`.
double wrappedHeight(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

// MARK: - Page

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent), m_column(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(sectionSpacing);
    m_column->setAlignment(Qt::AlignTop);
    content->setLayout(m_column);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

// MARK: - Section

SettingsSection::SettingsSection(const std::optional<QString>& title, const std::optional<QString>& footer,
                                 QWidget* parent)
    : QWidget(parent), m_title(softLabel(Typography::caps())), m_footer(softLabel(Typography::small())),
      m_content(new QVBoxLayout)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_title->setText(title ? L10n::locale().toUpper(*title) : QString());
    m_title->setVisible(title.has_value());
    m_title->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_title);

    auto* card = new PaperCard({12, false, PaperElevation::row});
    m_content->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    m_content->setSpacing(contentSpacing);
    m_content->setAlignment(Qt::AlignTop);
    card->setLayout(m_content);
    column->addWidget(card);

    m_footer->setText(footer.value_or(QString()));
    m_footer->setWordWrap(true);
    m_footer->setVisible(footer.has_value());
    m_footer->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_footer);
}

QString SettingsSection::shownTitle() const
{
    return m_title->isHidden() ? QString() : m_title->text();
}

QString SettingsSection::footer() const
{
    return m_footer->isHidden() ? QString() : m_footer->text();
}

// MARK: - Row

SettingsRow::SettingsRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label))
{
    m_label->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

QString SettingsRow::label() const
{
    return m_label->text();
}

// MARK: - Menu picker

SettingsMenuPicker::SettingsMenuPicker(const QString& title, QWidget* parent)
    : QToolButton(parent), m_title(title), m_menu(new QMenu(this)), m_group(new QActionGroup(this))
{
    m_group->setExclusive(true);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_title + QStringLiteral(": "));
    connect(m_group, &QActionGroup::triggered, this,
            [this](QAction* action) { emit chosen(action->data()); });
}

QAction* SettingsMenuPicker::addOption(const QString& text, const QVariant& value)
{
    QAction* action = m_menu->addAction(text);
    action->setCheckable(true);
    action->setData(value);
    m_group->addAction(action);
    return action;
}

QList<QAction*> SettingsMenuPicker::options() const
{
    return m_group->actions();
}

void SettingsMenuPicker::setLabel(const QString& label)
{
    setText(label);
    setAccessibleName(m_title + QStringLiteral(": ") + label);
}

void SettingsMenuPicker::setSelection(const QVariant& value)
{
    for (QAction* action : m_group->actions()) {
        action->setChecked(action->data() == value);
    }
}

QVariant SettingsMenuPicker::selection() const
{
    const QAction* checked = m_group->checkedAction();
    return checked != nullptr ? checked->data() : QVariant();
}

// MARK: - Divider

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::rule().resolve(StyleEnvironment::isDark(this)));
}

// MARK: - Status pill

StatusPill::StatusPill(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusPill::setStatus(const Status& status)
{
    if (m_status == status) {
        return;
    }
    m_status = status;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

QString StatusPill::shownText() const
{
    return m_status.kind == Kind::testing ? L10n::string(QStringLiteral("Testing…")) : m_status.text;
}

QString StatusPill::symbol() const
{
    switch (m_status.kind) {
    case Kind::works:
        return QStringLiteral("checkmark.circle");
    case Kind::failed:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::testing:
        break;
    }
    return QStringLiteral("hourglass");
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(Typography::small());
    const double width = symbolSide + spacing + std::ceil(metrics.horizontalAdvance(shownText()));
    return {int(width) + 1, heightForWidth(int(width) + 1)};
}

QSize StatusPill::minimumSizeHint() const
{
    return {int(symbolSide + spacing) + 40, int(std::ceil(QFontMetricsF(Typography::small()).height()))};
}

int StatusPill::heightForWidth(int width) const
{
    const double text = wrappedHeight(shownText(), Typography::small(), width - symbolSide - spacing);
    return int(std::ceil(std::max(text, symbolSide)));
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = statusColor(m_status.kind).resolve(StyleEnvironment::isDark(this));
    const double lineHeight = QFontMetricsF(Typography::small()).height();
    Symbols::paint(painter, QRectF(0, (lineHeight - symbolSide) / 2, symbolSide, symbolSide), symbol(),
                   color);
    painter.setPen(color);
    painter.setFont(Typography::small());
    const QRectF text(symbolSide + spacing, 0, width() - symbolSide - spacing, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shownText());
}

} // namespace jg
