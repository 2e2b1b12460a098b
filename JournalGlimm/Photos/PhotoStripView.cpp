/*
 * Shows an entry's photos as a scrolling row of tiles, with progress and add tiles at its end, a
 * notice below and the preview sheet on demand. Controller signals and hovering ask for a refresh,
 * which reads the controller's state afresh and brings the widgets in line with it. A refresh
 * reuses tiles by file name and puts the row in order; pictures stand in for tiles that leave with
 * motion, so the tiles themselves can be deleted at once. Whenever the row moves or changes size,
 * the tiles are told whether they are within the visible part.
 */
#include "JournalGlimm/Photos/PhotoStripView.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/AddPhotoTile.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/LeavingTile.h"
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"
#include "JournalGlimm/Photos/PhotoTile.h"
#include "JournalGlimm/Photos/ProgressTile.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace jg {

namespace {

constexpr int noticeSymbolSide = 13;
constexpr int dismissSide = 16;

// The warning symbol before the notice, in the recording red.
class NoticeSymbol final : public QWidget {
public:
    NoticeSymbol() { setFixedSize(noticeSymbolSide, noticeSymbolSide); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("exclamationmark.circle"),
                       Palette::recordText().resolve(StyleEnvironment::isDark(this)));
    }
};

// The small cross that clears the notice.
class DismissButton final : public QAbstractButton {
public:
    DismissButton()
    {
        setFixedSize(dismissSide, dismissSide);
        setCursor(Qt::PointingHandCursor);
        const QString text = L10n::string(QStringLiteral("Dismiss"));
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(QPointF(3.5, 3.5), QSizeF(9, 9)), QStringLiteral("xmark"),
                       Palette::inkSoft().resolve(StyleEnvironment::isDark(this)));
    }
};

} // namespace

PhotoStripView::PhotoStripView(AttachmentsController& controller, QString entryID, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_entryID(std::move(entryID)), m_scroll(new QScrollArea),
      m_row(new QWidget), m_progress(new ProgressTile), m_add(new AddPhotoTile), m_noticeRow(new QWidget),
      m_noticeText(new TokenLabel(Palette::ink(), Typography::small()))
{
    setAccessibleName(L10n::string(QStringLiteral("Photos")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);

    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 1, 0, 1);
    m_rowLayout->setSpacing(tileSpacing);
    // The row takes the size its layout asks for, and with widgetResizable off below the scroll
    // area does not squeeze it, so a long row runs past the viewport and is scrolled.
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_rowLayout->addWidget(m_progress);
    m_rowLayout->addWidget(m_add);
    m_addFade = new Fade(m_add, Motion::quickFade);
    m_scroll->setWidget(m_row);
    // The scroll area paints its widget's background; the row shows the card.
    m_row->setAutoFillBackground(false);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(rowHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // The viewport's enter and leave events drive the hover state; its resizes change which tiles
    // can be seen.
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling moves the row inside the viewport.
    m_row->installEventFilter(this);
    column->addWidget(m_scroll);

    auto* notice = new QHBoxLayout(m_noticeRow);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    auto* dismiss = new DismissButton;
    notice->addWidget(new NoticeSymbol, 0, Qt::AlignVCenter);
    notice->addWidget(m_noticeText, 0, Qt::AlignVCenter);
    notice->addWidget(dismiss, 0, Qt::AlignVCenter);
    notice->addStretch(1);
    column->addWidget(m_noticeRow);

    connect(m_add, &QAbstractButton::clicked, &m_controller, &AttachmentsController::requestAdd);
    // The notice row is not hidden here; it goes when a refresh finds no notice in the controller.
    connect(dismiss, &QAbstractButton::clicked, this, [this] { m_controller.setNotice(std::nullopt); });

    // A single shot at zero interval fires once control is back in the event loop, so signals that
    // come in a burst can share one refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &PhotoStripView::refresh);
    for (auto changed : {&AttachmentsController::entriesChanged, &AttachmentsController::dropTargetIDChanged,
                         &AttachmentsController::addingChanged, &AttachmentsController::noticeChanged,
                         &AttachmentsController::previewChanged}) {
        connect(&m_controller, changed, this, &PhotoStripView::scheduleRefresh);
    }
    refresh();
}

PhotoStripView::~PhotoStripView()
{
    // The sheet's parent is the window, not the strip, so it would otherwise stay open after the
    // strip is gone.
    delete m_sheet;
}

PhotoPreviewSheet* PhotoStripView::previewSheet() const
{
    return m_sheet;
}

QWidget* PhotoStripView::photoRow() const
{
    return m_scroll;
}

// Reads the layout because m_tiles, a hash, has no order. The cast passes over the progress and
// add tiles and the pictures of leaving ones.
QList<PhotoTile*> PhotoStripView::tiles() const
{
    QList<PhotoTile*> shown;
    for (int position = 0; position < m_rowLayout->count(); ++position) {
        if (auto* tile = qobject_cast<PhotoTile*>(m_rowLayout->itemAt(position)->widget())) {
            shown.append(tile);
        }
    }
    return shown;
}

void PhotoStripView::setHovering(bool hovering)
{
    if (hovering != m_hovering) {
        m_hovering = hovering;
        scheduleRefresh();
    }
}

bool PhotoStripView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Enter) {
            setHovering(true);
        } else if (event->type() == QEvent::Leave) {
            setHovering(false);
        } else if (event->type() == QEvent::Resize) {
            reportTilesOnScreen();
        }
    } else if (watched == m_row || qobject_cast<PhotoTile*>(watched) != nullptr) {
        // A tile added to a shown row shows a turn of the event loop later.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show) {
            reportTilesOnScreen();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PhotoStripView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Tiles were not visible while the strip was hidden, so earlier reports had them off screen.
    reportTilesOnScreen();
}

void PhotoStripView::reportTilesOnScreen()
{
    const QWidget* viewport = m_scroll->viewport();
    for (PhotoTile* tile : std::as_const(m_tiles)) {
        // mapTo gives the tile's place in viewport coordinates, scrolling included. A tile cut off
        // at an edge still counts; one scrolled fully out or hidden does not.
        const QRect placed(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
        tile->setOnScreen(tile->isVisible() && placed.intersects(viewport->rect()));
    }
}

void PhotoStripView::refresh()
{
    // This run covers whatever a waiting refresh would have done.
    m_refresh.stop();
    const std::optional<Entry> entry = m_controller.entry(m_entryID);
    if (!entry || !m_controller.showsStrip(*entry)) {
        setVisible(false);
        // The sheet has to be checked here too, or it would stay up after its entry is gone.
        refreshSheet();
        return;
    }
    const QList<AttachmentInfo> images = PhotoPreviewSheet::photos(*entry);
    const bool target = m_controller.dropTargetID() == m_entryID;
    const bool adding = m_controller.isAdding(m_entryID);

    // Tiles come and go with motion only in a row that is already on screen.
    const bool animated = m_scroll->isVisible() && !Motion::reduced();

    // Tiles follow the photos by file name; a tile keeps its thumbnail for
    // as long as its photo stays.
    QHash<QString, PhotoTile*> kept;
    QList<PhotoTile*> ordered;
    QList<PhotoTile*> arriving;
    for (qsizetype position = 0; position < images.size(); ++position) {
        const AttachmentInfo& info = images.at(position);
        // Taking a reused tile out of m_tiles leaves behind just the ones without a photo. With
        // tiles a, b, c and photos b, d, tile b is reused, d is made new, and a and c remain to
        // go.
        PhotoTile* tile = m_tiles.take(info.fileName);
        if (tile == nullptr) {
            tile = new PhotoTile(m_controller, m_entryID, info, int(position), int(images.size()));
            tile->installEventFilter(this);
            arriving.append(tile);
        } else {
            tile->setInfo(info, int(position), int(images.size()));
        }
        kept.insert(info.fileName, tile);
        ordered.append(tile);
    }
    // Swapped first: a tile going away must not be looked at again.
    const QHash<QString, PhotoTile*> gone = std::exchange(m_tiles, kept);
    // arrangeTiles takes its pictures from the tiles that go, so they are deleted only after it.
    arrangeTiles(ordered, gone, animated);
    qDeleteAll(gone);
    for (PhotoTile* tile : std::as_const(arriving)) {
        // Shown now rather than a turn later, so the row is whole as soon
        // as it is refreshed and a new tile grows from its first frame.
        tile->show();
        if (animated) {
            tile->growIn();
        }
    }

    m_progress->setVisible(adding);
    // Hovering over a row with photos brings the small add tile. A drag onto the entry takes
    // precedence and brings the full one; without a drag, no add tile shows while photos are being
    // added.
    const bool compactAdd = !target && m_hovering && !images.isEmpty() && !adding;
    refreshAddTile(target || compactAdd, compactAdd, animated);
    m_scroll->setVisible(!images.isEmpty() || target || adding);
    m_row->adjustSize();

    const std::optional<AttachmentNotice>& notice = m_controller.notice();
    const bool noticed = notice && notice->entryID == m_entryID;
    if (noticed) {
        m_noticeText->setText(notice->message);
    }
    m_noticeRow->setVisible(noticed);
    setVisible(true);
    // The layout is settled first because the report depends on the tiles' final positions.
    m_rowLayout->activate();
    reportTilesOnScreen();
    refreshSheet();
}

void PhotoStripView::arrangeTiles(const QList<PhotoTile*>& tiles, const QHash<QString, PhotoTile*>& gone,
                                  bool animated)
{
    // The old order, up to the progress tile, tells where each leaving picture belongs. It can
    // include pictures still leaving from an earlier refresh.
    QList<QWidget*> before;
    for (int position = 0; position < m_rowLayout->indexOf(m_progress); ++position) {
        before.append(m_rowLayout->itemAt(position)->widget());
    }
    QList<QWidget*> placed;
    for (PhotoTile* tile : tiles) {
        placed.append(tile);
    }
    QList<LeavingTile*> leaving;
    QWidget* neighbour = nullptr;
    for (QWidget* widget : std::as_const(before)) {
        auto* tile = qobject_cast<PhotoTile*>(widget);
        LeavingTile* picture = qobject_cast<LeavingTile*>(widget);
        if (tile != nullptr && gone.value(tile->info().fileName) == tile) {
            m_rowLayout->removeWidget(tile);
            if (!animated || !tile->isVisible()) {
                continue;
            }
            picture =
                new LeavingTile(tile->wholePicture(), tile->presence(), TilePresence::Change::shrinks, m_row);
            leaving.append(picture);
        }
        if (picture != nullptr) {
            // A picture goes right after the nearest earlier widget that is still in the row, or
            // first if there is none. With a, b, c in the row and b going, the neighbour is a and
            // the order becomes a, picture, c. If a and b both go, the picture of b follows that
            // of a, since a picture becomes the neighbour too.
            placed.insert(neighbour == nullptr ? 0 : placed.indexOf(neighbour) + 1, picture);
        }
        if (picture != nullptr || placed.contains(widget)) {
            neighbour = picture != nullptr ? picture : widget;
        }
    }
    // All are taken out before any is put back, so inserting from 0 up gives exactly the order of
    // `placed`, with the progress and add tiles pushed behind it.
    for (QWidget* widget : std::as_const(placed)) {
        m_rowLayout->removeWidget(widget);
    }
    for (qsizetype position = 0; position < placed.size(); ++position) {
        m_rowLayout->insertWidget(int(position), placed.at(position));
    }
    // Leaving starts only once the picture has its place in the row.
    for (LeavingTile* picture : std::as_const(leaving)) {
        picture->show();
        picture->leave();
    }
}

// The add tile fades in and out; going, its picture fades in its place, so
// the tile itself is gone at once.
void PhotoStripView::refreshAddTile(bool shown, bool compact, bool animated)
{
    if (shown) {
        // An add tile coming back must not stand beside its own fading picture.
        delete m_addLeaving;
    } else if (animated && m_add->isVisible()) {
        delete m_addLeaving;
        // The picture is taken before setCompact below can change the tile's look, and starts at
        // the opacity the fade has reached, so an interrupted fade-in does not jump.
        m_addLeaving =
            new LeavingTile(m_add->grab(), m_addFade->opacity(), TilePresence::Change::fades, m_row);
        m_rowLayout->insertWidget(m_rowLayout->indexOf(m_add) + 1, m_addLeaving);
        m_addLeaving->show();
        m_addLeaving->leave();
    }
    m_add->setCompact(compact);
    m_addFade->setShown(shown, shown && animated);
}

// The sheet is up exactly while the controller's preview names this entry.
void PhotoStripView::refreshSheet()
{
    const std::optional<PhotoPreviewItem>& preview = m_controller.preview();
    const bool wanted = preview && preview->entryID == m_entryID && m_controller.entry(m_entryID).has_value();
    if (!wanted) {
        if (m_sheet) {
            m_sheet->reject();
        }
        return;
    }
    if (m_sheet) {
        return;
    }
    auto* sheet = new PhotoPreviewSheet(m_controller, m_entryID, preview->fileName, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    const QPointer<AttachmentsController> controller(&m_controller);
    const QString entryID = m_entryID;
    // The preview is cleared only if it still names this entry: when it moves from entry A to
    // entry B, closing the sheet of A must leave the preview of B in place.
    connect(sheet, &QDialog::finished, &m_controller, [controller, entryID] {
        if (controller && controller->preview() && controller->preview()->entryID == entryID) {
            controller->setPreview(std::nullopt);
        }
    });
    sheet->open();
}

} // namespace jg
