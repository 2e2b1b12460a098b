#include "JournalGlimm/Sidebar/SidebarView.h"

#include "JournalGlimm/Foundation/AfterFirstPaint.h"
#include "JournalGlimm/Foundation/SearchFieldMark.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/MonthFooter.h"
#include "JournalGlimm/Sidebar/SidebarEmptyState.h"
#include "JournalGlimm/Sidebar/SidebarFilterLaunch.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace jg {

namespace {

constexpr double searchIconSide = 14;

} // namespace

SidebarView::Overlay SidebarView::overlay(bool isLoaded, bool hasEntries, bool hasSections)
{
    if (!isLoaded) {
        return Overlay::none;
    }
    if (!hasEntries) {
        return Overlay::emptyLibrary;
    }
    return hasSections ? Overlay::none : Overlay::noMatches;
}

bool SidebarView::showsRecording(RecorderStatus::State state)
{
    return state == RecorderStatus::State::recording || state == RecorderStatus::State::paused;
}

bool SidebarView::showsFilterBar(bool isLoaded, bool hasEntries, bool hasFilter)
{
    return isLoaded && (hasEntries || hasFilter);
}

SidebarView::SidebarView(SidebarInputs inputs, QStringList launchArguments, QWidget* parent)
    : QWidget(parent), m_entries(inputs.entries), m_sidebar(inputs.sidebar), m_clock(inputs.clock),
      m_recorder(inputs.recorder), m_actions(std::move(inputs.actions)),
      m_launchArguments(std::move(launchArguments)), m_search(new QLineEdit),
      m_filterBar(new FilterChipBar(m_sidebar, inputs.tagManager)),
      m_list(new SidebarList(m_entries, m_sidebar, m_clock, m_actions)),
      m_footer(new MonthFooter(m_entries, m_clock, m_actions.monthStats)),
      m_emptyState(new SidebarEmptyState(this)),
      m_noMatches(new SidebarLabel(Palette::inkSoft(), Typography::systemFont(12), Qt::ElideRight, this))
{
    setObjectName(QStringLiteral("sidebar-view"));
    m_search->setObjectName(QStringLiteral("sidebar-search"));
    // The search command and the palette put the focus here.
    m_search->setProperty(SearchFieldMark::property, true);
    m_search->setPlaceholderText(L10n::string(QStringLiteral("Search entries")));
    // The clear button's icon costs the first look-up of the icon theme and
    // of every image plugin, tens of milliseconds before the window could
    // show. An empty field shows no button, so it gets one once drawn.
    if (m_sidebar.searchText().isEmpty()) {
        AfterFirstPaint::run(*m_search, [search = m_search] { search->setClearButtonEnabled(true); });
    } else {
        m_search->setClearButtonEnabled(true);
    }
    m_search->setText(m_sidebar.searchText());
    updateSearchIcon();
    // Every edit goes to the model, which waits for the typing to pause.
    connect(m_search, &QLineEdit::textEdited, &m_sidebar, &SidebarState::setSearchText);
    connect(&m_sidebar, &SidebarState::searchTextChanged, this, &SidebarView::refresh);
    connect(&inputs.dayClock, &DayClock::dayChanged, m_list, &SidebarList::scheduleRefresh);
    connect(&inputs.dayClock, &DayClock::dayChanged, m_footer, &MonthFooter::refresh);

    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(searchMargin, searchMargin, searchMargin, searchMargin / 2);
    searchRow->addWidget(m_search);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(searchRow);
    column->addWidget(m_filterBar);
    column->addWidget(m_list, 1);
    column->addWidget(m_footer);

    m_noMatches->setText(L10n::string(QStringLiteral("No matching entries")));
    m_noMatches->setAlignment(Qt::AlignCenter);
    m_noMatches->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The list moves and resizes as the filter bar and the footer come and go.
    m_list->installEventFilter(this);

    for (const auto changed : {&EntryList::isLoadedChanged, &EntryList::entriesChanged}) {
        connect(&m_entries, changed, this, &SidebarView::refresh);
    }
    for (const auto changed : {&SidebarState::sidebarSectionsChanged, &SidebarState::activeFilterChanged}) {
        connect(&m_sidebar, changed, this, &SidebarView::refresh);
    }
    connect(&m_recorder, &RecorderStatus::stateChanged, this, &SidebarView::refresh);
    connect(&m_entries, &EntryList::isLoadedChanged, this, [this] {
        if (m_entries.isLoaded()) {
            libraryLoaded();
        }
    });
    refresh();
    if (m_entries.isLoaded()) {
        libraryLoaded();
    }
}

void SidebarView::refresh()
{
    const bool loaded = m_entries.isLoaded();
    const bool hasEntries = !m_entries.entries().isEmpty();
    m_overlay = overlay(loaded, hasEntries, !m_sidebar.sidebarSections().isEmpty());
    m_emptyState->setRecording(showsRecording(m_recorder.state()));
    m_emptyState->setVisible(m_overlay == Overlay::emptyLibrary);
    m_noMatches->setVisible(m_overlay == Overlay::noMatches);
    m_filterBar->setVisible(showsFilterBar(loaded, hasEntries, m_sidebar.activeFilter().has_value()));
    if (m_search->text() != m_sidebar.searchText()) {
        m_search->setText(m_sidebar.searchText());
    }
    placeOverlay();
}

void SidebarView::libraryLoaded()
{
    m_actions.refreshOriginInfo();
    SidebarFilterLaunch::applyOnce(m_sidebar, m_clock, m_actions.mainWindow, m_launchArguments);
}

void SidebarView::placeOverlay()
{
    // Centred over the list, above it: the list's own viewport would scroll
    // anything placed inside it.
    const QRect area = m_list->geometry();
    const int emptyHeight = m_emptyState->heightForWidth(area.width());
    m_emptyState->setGeometry(area.left(), area.top() + (area.height() - emptyHeight) / 2, area.width(),
                              emptyHeight);
    const int textHeight = m_noMatches->sizeHint().height();
    m_noMatches->setGeometry(area.left() + searchMargin, area.top() + (area.height() - textHeight) / 2,
                             std::max(0, area.width() - 2 * searchMargin), textHeight);
    m_emptyState->raise();
    m_noMatches->raise();
}

void SidebarView::updateSearchIcon()
{
    const QImage image =
        Symbols::image(QStringLiteral("magnifyingglass"), searchIconSide,
                       Palette::inkSoft().resolve(StyleEnvironment::isDark(this)), devicePixelRatioF());
    if (m_searchIcon == nullptr) {
        m_searchIcon = m_search->addAction(QIcon(QPixmap::fromImage(image)), QLineEdit::LeadingPosition);
    } else {
        m_searchIcon->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

void SidebarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeOverlay();
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateSearchIcon();
    }
}

} // namespace jg
