#include "JournalGlimm/EntryPage/EntryActionBar.h"

#include "JournalGlimm/EntryPage/ActionBarButton.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QHBoxLayout>
#include <QMenu>

namespace jg {

namespace {

QIcon menuIcon(const QString& symbol, const QWidget& menu)
{
    const QColor color = menu.palette().color(QPalette::WindowText);
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, 16, color, menu.devicePixelRatioF())));
}

} // namespace

EntryActionBar::EntryActionBar(EntryPageSources sources, QString entryID, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_entryID(std::move(entryID)),
      m_copy(new ActionBarButton), m_more(new ActionBarButton)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch();
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    m_copy->setToolTip(L10n::string(QStringLiteral("Copy the entry as Markdown")));
    const QString more = L10n::string(QStringLiteral("More"));
    m_more->setLabel(more, QStringLiteral("ellipsis.circle"), Palette::inkSoft());
    m_more->setToolTip(more);
    m_more->setAccessibleName(more);

    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_sources.actions.copyMarkdown(m_entryID); });
    connect(m_more, &QAbstractButton::clicked, this, &EntryActionBar::openMoreMenu);
    connect(&m_sources.feedback, &EntryFeedback::copiedFlashIDChanged, this, &EntryActionBar::refresh);
    refresh();
}

void EntryActionBar::refresh()
{
    const bool copied = m_sources.feedback.copiedFlashID() == m_entryID;
    const QString title = L10n::string(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    // The flash coming and going is a change the user sees happen; the
    // label the bar starts with is not.
    const bool changed = m_copied.has_value() && *m_copied != copied;
    m_copied = copied;
    m_copy->setLabel(title, copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                     copied ? Palette::accentText() : Palette::inkSoft(), changed);
    m_copy->setAccessibleName(L10n::string(QStringLiteral("Copy")));
    m_copy->setAccessibleDescription(copied ? title : QString());
}

QMenu* EntryActionBar::makeMoreMenu(QWidget* parent) const
{
    auto* menu = new RoleMenu(parent);
    const EntryPageActions& actions = m_sources.actions;
    const QString id = m_entryID;
    const std::optional<Entry> entry = m_sources.entries.entry(id);

    menu->addAction(menuIcon(QStringLiteral("square.and.arrow.up"), *menu),
                    L10n::string(QStringLiteral("Export…")), menu,
                    [exportEntry = actions.exportEntry, id] { exportEntry(id); });
    menu->addAction(menuIcon(QStringLiteral("folder"), *menu), L10n::string(QStringLiteral("Show in Finder")),
                    menu, [showInFinder = actions.showInFinder, id] { showInFinder(id); });
    QMenu* rerun =
        menu->addMenu(menuIcon(QStringLiteral("sparkles"), *menu), L10n::string(QStringLiteral("Re-run AI")));
    rerun->menuAction()->setEnabled(entry && !EntryStatus::isBusy(*entry));
    // A typed entry has no recording to transcribe.
    if (!entry || !entry->isTyped()) {
        rerun->addAction(
            L10n::string(QStringLiteral("Re-transcribe")), menu,
            [requestRerun = actions.requestRerun, id] { requestRerun(id, RerunMode::transcribe); });
    }
    rerun->addAction(L10n::string(QStringLiteral("Re-tidy")), menu,
                     [requestRerun = actions.requestRerun, id] { requestRerun(id, RerunMode::tidy); });
    menu->addSeparator();
    RoleMenu::setDestructive(
        menu->addAction(menuIcon(QStringLiteral("trash"), *menu), L10n::string(QStringLiteral("Delete…")),
                        menu, [requestDelete = actions.requestDelete, id] { requestDelete(id); }));
    return menu;
}

void EntryActionBar::openMoreMenu()
{
    QMenu* menu = makeMoreMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

} // namespace jg
