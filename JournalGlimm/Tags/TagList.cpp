/*
 * Shows the tags that match the search as a list with column titles, and turns clicks, keys and
 * menu choices into calls on the controller. The controller owns the query, the ticked names and
 * the tag being renamed; the list mirrors them. Its signals start a timer that runs refresh, which
 * fills the model first and then brings the selection and the rename field into line with it. In
 * the other direction, a selection made in the list goes through takeListSelection to the
 * controller. m_showingSelection separates the two directions, so that showing the controller's
 * ticks is not taken for a choice by the user.
 */
#include "JournalGlimm/Tags/TagList.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/MergeMenu.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagMerge.h"
#include "JournalGlimm/Tags/TagRenameField.h"
#include "JournalGlimm/Tags/TagRow.h"

#include <QAbstractListModel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace jg {

// The listed tags as the list view's items: the exact name, the count and
// the last use, and the row's spoken label.
class TagListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<TagStats::Tag>& tags() const { return m_tags; }

    void setTags(const QList<TagStats::Tag>& tags)
    {
        // A reset costs the view its selection and its open rename field, so an unchanged list
        // must not cause one.
        if (tags == m_tags) {
            return;
        }
        beginResetModel();
        m_tags = tags;
        endResetModel();
    }

    // The row whose name matches exactly, or -1 when the tag is not listed, for instance because
    // the search hides it. Callers must check for -1 or pass it on only where an invalid index is
    // acceptable.
    int rowOf(const QString& name) const
    {
        for (int row = 0; row < m_tags.size(); ++row) {
            if (m_tags[row].name == name) {
                return row;
            }
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Only the root has rows; an item in a flat list has no children.
        return parent.isValid() ? 0 : m_tags.size();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_tags.size()) {
            return {};
        }
        const TagStats::Tag& tag = m_tags[index.row()];
        switch (role) {
        // index.data() reads this role, and the view's callbacks pass the result on as the tag's
        // key. It has to stay the bare name: a "#" added here would make every lookup by name
        // fail.
        case Qt::DisplayRole:
            return tag.name;
        case TagRow::countRole:
            return tag.count;
        case TagRow::lastUsedRole:
            return tag.lastUsed;
        case Qt::AccessibleTextRole:
            return QStringLiteral("#%1, %2").arg(tag.name, TagManagerController::entriesText(tag.count));
        default:
            return {};
        }
    }

private:
    QList<TagStats::Tag> m_tags;
};

namespace {

QFont headerFont()
{
    QFont font = Typography::systemFont(TagList::headerSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, TagList::headerLetterSpacing);
    return font;
}

// The column titles over the rows, and the hairline under them.
class TagListHeader final : public QWidget {
public:
    explicit TagListHeader(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The extra 1 is the hairline at the bottom edge; paintEvent takes the same 1 off the
        // title row, so the two must change together.
        setFixedHeight(QFontMetrics(headerFont()).height() + TagList::headerInsets.top() +
                       TagList::headerInsets.bottom() + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = StyleEnvironment::isDark(this);
        QPainter painter(this);
        painter.setFont(headerFont());
        painter.setPen(Palette::inkSoft().resolve(dark));
        const QStringList titles = TagList::columnTitles();
        // The columns are placed from the right edge inwards with the widths TagRow publishes, so
        // that the titles and the cells share them. The tag title gets whatever is left.
        const QRect row =
            rect().adjusted(TagList::headerInsets.left(), TagList::headerInsets.top(),
                            -TagList::headerInsets.right(), -TagList::headerInsets.bottom() - 1);
        const int spacing = TagList::headerSpacing;
        // QRect's right() is left + width - 1, hence the + 1. In a row from 0 to 299, a column 60
        // wide starts at 299 - 60 + 1 = 240 and ends at 299. This column has no title, but its
        // space moves the others to the left.
        const QRect actions(row.right() - TagRow::actionsWidth + 1, row.top(), TagRow::actionsWidth,
                            row.height());
        const QRect lastUsed(actions.left() - spacing - TagRow::lastUsedWidth, row.top(),
                             TagRow::lastUsedWidth, row.height());
        const QRect entries(lastUsed.left() - spacing - TagRow::countWidth, row.top(), TagRow::countWidth,
                            row.height());
        // In a narrow list the fixed columns can use up the whole row; the title's width then
        // stops at 0 instead of going negative.
        const QRect tag(row.left() + TagList::tagTitleIndent, row.top(),
                        std::max(0, entries.left() - spacing - row.left() - TagList::tagTitleIndent),
                        row.height());
        painter.drawText(tag, Qt::AlignLeft | Qt::AlignVCenter, titles[0]);
        painter.drawText(entries, Qt::AlignRight | Qt::AlignVCenter, titles[1]);
        painter.drawText(lastUsed, Qt::AlignRight | Qt::AlignVCenter, titles[2]);
        painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::rule().resolve(dark));
    }
};

// The list of rows. Clicks on a row's check box and buttons act on them
// alone: they neither select the row nor reach the list's own handling.
class TagListView final : public QListView {
public:
    // These are called without a check, and calling an empty std::function throws, so all four
    // must be set before the view receives mouse events.
    std::function<void(const QString& name)> onCheck;
    std::function<void(const QString& name)> onRename;
    std::function<void(const QString& name)> onShowEntries;
    std::function<void(const QString& name, const QPoint& anchor)> onActions;

    explicit TagListView(QWidget* parent) : QListView(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (takesPress(event)) {
            return;
        }
        QListView::mousePressEvent(event);
    }

    // Qt sends the second press of a quick pair of clicks as a double click. On the name or the
    // badge it starts a rename; on the check box and buttons it counts as another press, so that
    // two fast clicks tick and untick.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        const TagRow::Part part = partAt(index, event->position());
        if (event->button() == Qt::LeftButton &&
            (part == TagRow::Part::name || part == TagRow::Part::badge)) {
            event->accept();
            onRename(index.data().toString());
            return;
        }
        if (takesPress(event)) {
            return;
        }
        QListView::mouseDoubleClickEvent(event);
    }

    // Completes a press that takesPress kept. The check box and the show-entries button act only
    // if the release lands on the same part of the same row, so dragging away cancels the click.
    // With no press kept, the release belongs to QListView.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_pressed == TagRow::Part::none) {
            QListView::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        // Cleared before the comparison and the callbacks, so that a cancelled click leaves
        // nothing behind for the next release.
        const TagRow::Part pressed = std::exchange(m_pressed, TagRow::Part::none);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index != m_pressedIndex || partAt(index, event->position()) != pressed) {
            return;
        }
        if (pressed == TagRow::Part::checkBox) {
            onCheck(index.data().toString());
        } else if (pressed == TagRow::Part::showEntries) {
            onShowEntries(index.data().toString());
        }
    }

private:
    // The part of the row under the point, with the delegate's own geometry deciding. Empty space
    // below the rows has no valid index and yields none, as does a delegate other than TagRow.
    TagRow::Part partAt(const QModelIndex& index, const QPointF& point) const
    {
        auto* row = qobject_cast<TagRow*>(itemDelegate());
        return index.isValid() && row != nullptr ? row->partAt(visualRect(index), index, point)
                                                 : TagRow::Part::none;
    }

    // Claims a left press on the check box or a button and returns true, which keeps it from
    // QListView and so from changing the selection. Presses elsewhere return false and are handled
    // as usual.
    bool takesPress(QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton) {
            return false;
        }
        const QModelIndex index = indexAt(event->position().toPoint());
        const TagRow::Part part = partAt(index, event->position());
        if (part != TagRow::Part::checkBox && part != TagRow::Part::showEntries &&
            part != TagRow::Part::actions) {
            return false;
        }
        event->accept();
        // The menu opens on the press itself, 2 pixels below the button's lower left corner.
        // m_pressed stays none, as there is no click to complete on release. The delegate cannot
        // be null here, because partAt finds an actions part only through a TagRow.
        if (part == TagRow::Part::actions) {
            const auto* row = qobject_cast<TagRow*>(itemDelegate());
            const QRectF button = row->layoutFor(visualRect(index), index).actions;
            onActions(index.data().toString(),
                      viewport()->mapToGlobal(button.bottomLeft().toPoint() + QPoint(0, 2)));
            return true;
        }
        m_pressed = part;
        m_pressedIndex = index;
        return true;
    }

    TagRow::Part m_pressed = TagRow::Part::none;
    // Persistent, because the model may be reset between press and release. The index then turns
    // invalid, and the release no longer matches a row.
    QPersistentModelIndex m_pressedIndex;
};

} // namespace

// The header reads these by position: tag, entries, last used. Each title is translated before it
// is upper-cased, as the rules for capitals depend on the language.
QStringList TagList::columnTitles()
{
    QStringList titles;
    for (const char* title : {"Tag", "Entries", "Last used"}) {
        titles.append(ICUText::upperCased(L10n::string(QString::fromLatin1(title)), L10n::localeId()));
    }
    return titles;
}

TagList::TagList(TagManagerController& controller, QWidget* parent)
    : PaperCard({radius, true, PaperElevation::row}, parent), m_controller(controller),
      m_model(new TagListModel(this)), m_row(new TagRow(controller, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TagListHeader(this));

    auto* list = new TagListView(this);
    list->onCheck = [this](const QString& name) {
        toggle(name);
    };
    list->onRename = [this](const QString& name) {
        startRename(name);
    };
    list->onShowEntries = [this](const QString& name) {
        m_controller.showEntries(name);
    };
    list->onActions = [this](const QString& name, const QPoint& anchor) {
        openRowMenu(name, anchor);
    };
    m_list = list;
    m_list->setObjectName(QStringLiteral("tagList"));
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate; m_row lives as a child of this card.
    m_list->setItemDelegate(m_row);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt must not open editors by itself. The rename field appears only through showRenameField,
    // which follows the controller.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse its size, which holds only as long as all rows are
    // equally high.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMouseTracking(true);
    // The card shows through the list; the rows paint their own highlight.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(emptySpacing);
    m_emptyTitle = new TokenLabel(
        Palette::inkSoft(),
        [] {
            QFont font = Typography::systemFont(emptyTitleSize, QFont::Normal, Typography::Design::serif);
            font.setItalic(true);
            return font;
        }(),
        m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyHint = new TokenLabel(Palette::inkSoft(), Typography::small(), m_empty);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setText(L10n::string(QStringLiteral("Tags the AI or you add to entries show up here.")));
    empty->addStretch();
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyHint);
    empty->addStretch();

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    // setModel gives the view a new selection model, so this connection has to come after it.
    // Another setModel call would need the connection made again.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TagList::takeListSelection);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_list->indexAt(position);
        if (index.isValid()) {
            openRowMenu(index.data().toString(), m_list->viewport()->mapToGlobal(position));
        }
    });
    m_list->setAccessibleName(L10n::string(QStringLiteral("Tags")));
    // Only while the list has the focus: in the search or rename field the
    // keys edit text.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto* shortcut = new QShortcut(key, m_list);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &TagList::deleteSelected);
    }

    // With an interval of 0 the timer fires when control returns to the event loop. Several
    // signals sent in one go therefore lead to a single refresh, run after the code that sent them
    // has finished.
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &TagList::refresh);
    for (auto signal : {&TagManagerController::statsChanged, &TagManagerController::queryChanged,
                        &TagManagerController::selectionChanged, &TagManagerController::renamingChanged,
                        &TagManagerController::isApplyingChanged}) {
        connect(&m_controller, signal, this, &TagList::scheduleRefresh);
    }
    // Called directly, so the list is filled as soon as it is constructed.
    refresh();
}

TagList::~TagList() = default;

void TagList::scheduleRefresh()
{
    m_refreshSoon.start();
}

// Brings the whole card in line with the controller. The model has to be filled first, since
// showSelection and showRenameField look up rows in it.
void TagList::refresh()
{
    // This run covers whatever a waiting timer was started for.
    m_refreshSoon.stop();
    const TagStats& stats = m_controller.stats();
    const QList<TagStats::Tag> listed = stats.matching(m_controller.query());
    // Must be compared before setTags, after which the two lists are equal.
    const bool modelWasReset = listed != m_model->tags();
    // A reset empties the list's selection; the ticks are the controller's
    // and stay.
    m_showingSelection = true;
    m_model->setTags(listed);
    m_showingSelection = false;
    // The reset has closed the open editor along with its row. Forgetting the name makes
    // showRenameField open a new one; otherwise it would find the wanted name equal to m_editing
    // and do nothing.
    if (modelWasReset) {
        m_editing.reset();
    }
    m_body->setCurrentWidget(listed.isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
    m_emptyTitle->setText(L10n::string(stats.tags.isEmpty() ? QStringLiteral("No tags yet")
                                                            : QStringLiteral("No matching tags")));
    // The hint on how tags come about is shown only when there are none at all, not when a search
    // finds nothing.
    m_emptyHint->setVisible(stats.tags.isEmpty());
    showSelection();
    showRenameField();
    setEnabled(!m_controller.isApplying());
    // The model reports nothing when its tags are unchanged, so the rows are repainted here for
    // changes that only the controller knows of.
    m_list->viewport()->update();
}

QStringList TagList::listedNames() const
{
    QStringList names;
    for (const TagStats::Tag& tag : m_model->tags()) {
        names.append(tag.name);
    }
    return names;
}

bool TagList::showsEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

// The open rename field, or null when there is none. If the name is no longer listed, rowOf gives
// -1, the index is invalid and the result is null as well.
TagRenameField* TagList::renameField() const
{
    if (!m_editing) {
        return nullptr;
    }
    return qobject_cast<TagRenameField*>(m_list->indexWidget(m_model->index(m_model->rowOf(*m_editing))));
}

void TagList::toggle(const QString& name)
{
    QSet<QString> selection = m_controller.selection();
    // remove returns false when the name was not ticked, and only then is it inserted. The row's
    // highlight follows through the controller's signal and refresh.
    if (!selection.remove(name)) {
        selection.insert(name);
    }
    m_controller.setSelection(selection);
}

// Ticked tags that the search hides stay ticked: the list only speaks for
// the rows it shows.
void TagList::takeListSelection()
{
    if (m_showingSelection) {
        return;
    }
    // Takes out the listed names and puts back the selected ones. With a, b and z ticked, z hidden
    // by the search, and only c now selected among a, b and c, the result is z and c.
    QSet<QString> selection = m_controller.selection();
    for (const QString& name : listedNames()) {
        selection.remove(name);
    }
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes()) {
        selection.insert(index.data().toString());
    }
    m_controller.setSelection(selection);
}

// Selects the rows of the ticked tags. Ticked names that are not listed have no row and are passed
// over, while the controller keeps them.
void TagList::showSelection()
{
    QItemSelection shown;
    const QList<TagStats::Tag>& tags = m_model->tags();
    for (int row = 0; row < tags.size(); ++row) {
        if (m_controller.selection().contains(tags[row].name)) {
            shown.select(m_model->index(row), m_model->index(row));
        }
    }
    if (shown == m_list->selectionModel()->selection()) {
        return;
    }
    // select sends selectionChanged, which takeListSelection must ignore here, or it would write
    // the controller's own ticks back to it.
    m_showingSelection = true;
    m_list->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
}

void TagList::showRenameField()
{
    const std::optional<QString>& renaming = m_controller.renaming();
    const int row = renaming ? m_model->rowOf(*renaming) : -1;
    // A tag being renamed but not listed counts as no field wanted. The controller's renaming is
    // left alone, so the field comes back when a later refresh lists the tag again.
    const std::optional<QString> wanted = row >= 0 ? renaming : std::nullopt;
    if (wanted == m_editing) {
        return;
    }
    // At most one field is open: going from tag a to tag b closes the one on a before opening the
    // one on b.
    if (m_editing) {
        const int open = m_model->rowOf(*m_editing);
        if (open >= 0) {
            m_list->closePersistentEditor(m_model->index(open));
        }
        m_editing.reset();
    }
    if (wanted) {
        m_editing = wanted;
        m_list->scrollTo(m_model->index(row));
        m_list->openPersistentEditor(m_model->index(row));
    }
}

void TagList::startRename(const QString& name)
{
    if (m_controller.isApplying()) {
        return;
    }
    // The draft goes first, so that whatever reacts to the change of renaming already finds the
    // new name in it.
    m_controller.setRenameDraft(name);
    m_controller.setRenaming(name);
}

void TagList::deleteSelected()
{
    const QSet<QString>& selection = m_controller.selection();
    // The delete keys work on exactly one ticked tag; with none or several they do nothing.
    if (selection.size() != 1) {
        return;
    }
    if (const std::optional<TagStats::Tag> tag = m_controller.stats().tag(*selection.begin())) {
        // Nothing is deleted here. The tag is only handed to the controller as the pending one.
        m_controller.setPendingDelete(tag);
    }
}

// Builds the menu for one tag. The actions capture the name by value, since the row may move or
// vanish while the menu is open. The menu is a child of the list, and the caller decides when it
// is deleted.
QMenu* TagList::makeRowMenu(const QString& name)
{
    auto* menu = new RoleMenu(this);
    menu->setAccessibleName(L10n::string(QStringLiteral("Tag actions")));
    menu->addAction(L10n::string(QStringLiteral("Rename…")), this, [this, name] { startRename(name); });
    TagManagerController* controller = &m_controller;
    auto* merge = new MergeMenu(
        L10n::string(QStringLiteral("Merge into…")), [name] { return QStringList{name}; },
        [controller] { return controller->stats(); },
        [controller](const QStringList& sources, const QString& target) {
            TagMerge::start(*controller, sources, target);
        },
        menu);
    menu->addMenu(merge);
    menu->addAction(L10n::string(QStringLiteral("Show entries")), controller,
                    [controller, name] { controller->showEntries(name); });
    menu->addSeparator();
    QAction* remove =
        menu->addAction(L10n::string(QStringLiteral("Delete…")), controller, [controller, name] {
            // Looked up when the action is chosen, not when the menu is built, so the tag is the
            // current one; if it is gone by then, nothing happens.
            if (const std::optional<TagStats::Tag> tag = controller->stats().tag(name)) {
                controller->setPendingDelete(tag);
            }
        });
    RoleMenu::setDestructive(remove);
    return menu;
}

void TagList::openRowMenu(const QString& name, const QPoint& globalPosition)
{
    QMenu* menu = makeRowMenu(name);
    // popup returns at once, so the menu has to outlive this call and delete itself on closing.
    // Otherwise each opening would leave another menu behind as a child of the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace jg
