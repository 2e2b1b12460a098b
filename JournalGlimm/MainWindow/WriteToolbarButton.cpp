/*
 * Supplies the label, look and click action of a capsule that ToolbarCapsule lays out and paints.
 * A change of store runs refresh(), which sets label and enabled state together. The base class
 * asks styleLook() for the look, and that reads the widget's state afresh on each call.
 */
#include "JournalGlimm/MainWindow/WriteToolbarButton.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/ShortcutHelp.h"
#include "JournalGlimm/MainWindow/WriteCapsuleStyle.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

namespace jg {

ToolbarCapsule::Label WriteToolbarButton::labelFor(bool iconOnly)
{
    using Kind = Part::Kind;
    // The pencil is in both forms; the compact one drops the text and narrows the padding on each
    // side from 14 to 10.
    Label label{
        {{Kind::symbol, QStringLiteral("square.and.pencil")}}, spacing, iconOnly ? compactPadding : padding};
    if (!iconOnly) {
        label.parts.append({Kind::text, L10n::string(QStringLiteral("Write"))});
    }
    return label;
}

WriteToolbarButton::WriteToolbarButton(AppModel& model, std::function<void()> openComposer, bool iconOnly,
                                       QWidget* parent)
    : ToolbarCapsule(parent), m_model(model), m_openComposer(std::move(openComposer)), m_iconOnly(iconOnly)
{
    const QString help = L10n::string(QStringLiteral("Write an entry"));
    setToolTip(ShortcutHelp::text(help, shortcut()));
    setAccessibleName(help);
    connect(&model, &AppModel::storeChanged, this, &WriteToolbarButton::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty function is allowed: the click then does nothing.
        if (m_openComposer) {
            m_openComposer();
        }
    });
    // The signal only tells of later changes, so the first label and enabled state are set here.
    refresh();
}

void WriteToolbarButton::setIconOnly(bool iconOnly)
{
    if (iconOnly != m_iconOnly) {
        m_iconOnly = iconOnly;
        refresh();
    }
}

void WriteToolbarButton::refresh()
{
    setLabel(labelFor(m_iconOnly));
    setEnabled(m_model.store() != nullptr);
}

CapsuleLook WriteToolbarButton::styleLook(bool hovering, bool pressed) const
{
    return WriteCapsuleStyle::look(
        {hovering, isEnabled(), StyleEnvironment::isDark(this), StyleEnvironment::reducesMotion()}, pressed);
}

} // namespace jg
