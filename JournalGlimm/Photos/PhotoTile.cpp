/*
 * Paints one photo as a rounded thumbnail tile and serves as the button that opens or removes it
 * through the controller. A paint asks the controller for the file's path, loadIfNeeded() turns
 * that path into a cache key and fetches a picture when the key has changed, and a late delivery
 * causes another paint. Whether the file is there is kept in m_canOpen, which steers cursor,
 * focus, clicks and accessibility; it is renewed through setInfo(), so the owner has to call that
 * when a file may have come or gone. The width comes from TilePresence, which can animate it.
 */
#include "JournalGlimm/Photos/PhotoTile.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Photos/TilePresence.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <algorithm>
#include <cmath>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

// The cross on a paper circle in the tile's corner.
class TileRemoveButton final : public QAbstractButton {
public:
    explicit TileRemoveButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(int(PhotoTile::removeSide), int(PhotoTile::removeSide));
        setCursor(Qt::PointingHandCursor);
        // With tab focus alone, a click on the cross does not take the keyboard focus.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        const QRectF circle(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::paper().resolve(dark), 0.92));
        painter.drawEllipse(circle);
        // The path's default odd-even rule fills just the area between the two ellipses, which
        // leaves a ring one unit wide.
        QPainterPath ring;
        ring.addEllipse(circle);
        ring.addEllipse(circle.adjusted(1, 1, -1, -1));
        painter.setBrush(Palette::rule().resolve(dark));
        painter.drawPath(ring);
        Symbols::paint(painter, QRectF(circle.center() - QPointF(4.5, 4.5), QSizeF(9, 9)),
                       QStringLiteral("xmark"), Palette::ink().resolve(dark));
    }
};

// Used for the cross's texts and for the named action. doAction() compares against this text, so
// the name that is listed and the name that is handled must come from one place.
QString removePhotoText()
{
    return L10n::string(QStringLiteral("Remove photo"));
}

// The tile as one button: its default action opens the preview while the
// file is there, and the named action "Remove photo" stands in for the
// cross, which shows only under the pointer.
class PhotoTileAccessible final : public QAccessibleWidget {
public:
    explicit PhotoTileAccessible(PhotoTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    // No children are reported, so the cross does not turn up as a second button; the tile offers
    // its action instead.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::State state() const override
    {
        // The widget itself stays enabled while the file is missing, so the base class would
        // report a usable button; both flags are corrected here.
        QAccessible::State state = QAccessibleWidget::state();
        if (!tile()->canOpen()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        if (!tile()->canOpen()) {
            return {removePhotoText()};
        }
        return {pressAction(), removePhotoText()};
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            tile()->openPreview();
        } else if (action == removePhotoText()) {
            tile()->requestRemoval();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PhotoTile* tile() const { return static_cast<PhotoTile*>(widget()); }
};

// Qt also calls an installed factory for objects of other classes, and null leaves those to other
// factories. The match on the exact class name is what makes the cast valid.
QAccessibleInterface* photoTileAccessible(const QString& className, QObject* object)
{
    if (object == nullptr || className != QLatin1String(PhotoTile::staticMetaObject.className())) {
        return nullptr;
    }
    return new PhotoTileAccessible(static_cast<PhotoTile*>(object));
}

} // namespace

// The presence is built from m_info because info has been moved from by then. It must exist before
// setFixedSize(), since sizeHint() takes the width from it.
PhotoTile::PhotoTile(AttachmentsController& controller, QString entryID, AttachmentInfo info, int index,
                     int total, QWidget* parent)
    : QAbstractButton(parent), m_controller(controller), m_entryID(std::move(entryID)),
      m_info(std::move(info)), m_index(index), m_total(total), m_removeButton(new TileRemoveButton(this)),
      m_removeFade(nullptr), m_presence(new TilePresence(*this, tileWidth(m_info)))
{
    // A static's initializer runs once, so later tiles do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(photoTileAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(sizeHint());
    m_removeButton->hide();
    m_removeFade = new Fade(m_removeButton, Motion::quickFade);
    connect(this, &QAbstractButton::clicked, this, &PhotoTile::openPreview);
    connect(m_removeButton, &QAbstractButton::clicked, this, &PhotoTile::requestRemoval);
    // Taken first, so that a new tile tells screen readers of no change.
    m_canOpen = m_controller.url(m_entryID, m_info.fileName).has_value();
    refreshState();
}

PhotoTile::~PhotoTile()
{
    // Needed here although hideEvent() does the same: once this destructor has finished, the base
    // class can no longer reach that override, and the controller would go on counting the tile.
    setOnScreen(false);
}

// A 4000 × 3000 photo gives 96 × 4000 ÷ 3000 = 128. A 1000 × 3000 one would give 32 and is raised
// to 64, and a 6000 × 1000 one would give 576 and is cut to 192. A missing or non-positive side
// gives a square tile and avoids a division by zero.
double PhotoTile::tileWidth(const AttachmentInfo& info)
{
    if (!info.width || !info.height || *info.width < 1 || *info.height < 1) {
        return height;
    }
    return std::clamp(height * double(*info.width) / double(*info.height), minimumWidth, maximumWidth);
}

// The widest tile, 192, needs 384 pixels at scale 2 and so still asks for 400; at scale 3 it asks
// for 576. The floor lets tiles of different widths and screens share one cached size.
int PhotoTile::maxPixels(double tileWidth, double scale)
{
    return std::max(minimumPixels, int(std::ceil(std::max(tileWidth, height) * scale)));
}

void PhotoTile::setInfo(const AttachmentInfo& info, int index, int total)
{
    const bool couldOpen = m_canOpen;
    if (info != m_info || index != m_index || total != m_total) {
        m_info = info;
        m_index = index;
        m_total = total;
        // The presence must learn the new width before sizeHint() is read, or the tile would keep
        // its old size. During a running animation the result is the new width times the current
        // presence.
        m_presence->setFullWidth(tileWidth(m_info));
        setFixedSize(sizeHint());
        update();
    }
    // A synced photo's file arrives, or goes, without its record changing.
    refreshState();
    if (m_canOpen != couldOpen) {
        update();
    }
}

// Reports changes only, so repeated calls with the same value do not unbalance the controller's
// count of appearances and disappearances.
void PhotoTile::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen) {
        return;
    }
    m_onScreen = onScreen;
    if (onScreen) {
        m_controller.tileAppeared(m_entryID, m_info.fileName);
    } else {
        m_controller.tileDisappeared(m_entryID, m_info.fileName);
    }
}

QSize PhotoTile::sizeHint() const
{
    return QSize(m_presence->width(), int(height));
}

// The jump to 0 gives the animation its starting point; without it a tile already at 1 would have
// nowhere to grow. If motion is reduced or the window is hidden, moveTo() goes straight to full
// size.
void PhotoTile::growIn()
{
    m_presence->jumpTo(0);
    m_presence->moveTo(1);
}

double PhotoTile::presence() const
{
    return m_presence->presence();
}

// Uses the full width and leaves out the presence, so a tile caught halfway through growing still
// gives a complete picture. It paints the thumbnail already held and does not start a load.
QPixmap PhotoTile::wholePicture() const
{
    const double scale = devicePixelRatioF();
    const QRectF bounds(0, 0, std::lround(tileWidth(m_info)), height);
    QPixmap picture((bounds.size() * scale).toSize());
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintTile(painter, bounds, m_controller.url(m_entryID, m_info.fileName));
    return picture;
}

void PhotoTile::refreshState()
{
    const bool couldOpen = m_canOpen;
    m_canOpen = m_controller.url(m_entryID, m_info.fileName).has_value();
    setToolTip(m_canOpen ? L10n::string(QStringLiteral("Open photo"))
                         : L10n::string(QStringLiteral(
                               "This photo isn't on this Mac yet. It arrives with the next sync.")));
    // The index counts from zero: index 0 of 3 reads as photo 1 of 3.
    setAccessibleName(L10n::format(QStringLiteral("Photo %d of %d"), qint64(m_index) + 1, qint64(m_total)));
    m_removeButton->setToolTip(removePhotoText());
    m_removeButton->setAccessibleName(removePhotoText());
    // The tile stays an enabled widget, so that its cross and its menu still
    // remove a missing photo; only its own button part is off.
    if (m_canOpen) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    }
    // The flags in this event name what changed, not the new value, so disabled is set in both
    // directions. Focus and cursor are already updated by now, so a reader asking back finds the
    // new state.
    if (m_canOpen != couldOpen && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Refusing the hit keeps mouse clicks from pressing a tile without a file, while the enabled
// widget still takes hover and the context menu. The keyboard is kept out by the focus policy.
bool PhotoTile::hitButton(const QPoint& position) const
{
    return m_canOpen && QAbstractButton::hitButton(position);
}

void PhotoTile::openPreview()
{
    // Asks again instead of relying on m_canOpen, which is only as fresh as the last refresh.
    if (m_controller.url(m_entryID, m_info.fileName)) {
        m_controller.setPreview(PhotoPreviewItem{m_entryID, m_info.fileName});
    }
}

void PhotoTile::requestRemoval()
{
    m_controller.requestRemove(m_info.fileName, m_entryID);
}

// Asked for when the tile is painted, so tiles scrolled out of sight decode
// nothing; asked again whenever the key changes (another size, another
// screen, the file arriving or going, new content).
void PhotoTile::loadIfNeeded(const std::optional<QString>& path)
{
    // Based on the full width, not the current one, so a growing tile does not ask for a new size
    // at every step.
    const int pixels = maxPixels(tileWidth(m_info), devicePixelRatioF());
    const QString key = ThumbnailCache::key(m_entryID, m_info.fileName, pixels,
                                            path ? ThumbnailCache::contentTag(m_info, *path)
                                                 : m_info.sha256.value_or(QString()));
    // With a recorded digest the key is the same whether or not the file is there. The prefix
    // makes the two cases differ, so the arrival of the file starts a load.
    const QString loadKey = path ? key : QStringLiteral("missing:") + key;
    if (loadKey == m_loadKey) {
        return;
    }
    // Recorded before the request, because the delivery compares against it. It also stays after a
    // failed decode: the null picture causes a repaint, and the unchanged key stops that repaint
    // from asking again in a loop.
    m_loadKey = loadKey;
    if (!path) {
        m_picture = QPixmap();
        return;
    }
    ThumbnailCache& cache = m_controller.thumbnails();
    if (const auto stored = cache.stored(key)) {
        m_picture = *stored;
        return;
    }
    const QPointer<PhotoTile> self(this);
    // By the time of delivery the tile may be gone or may want another key, and a late picture for
    // an old key is dropped. Until the new one arrives the previous picture stays on the tile.
    cache.request(*path, key, pixels, this, [self, loadKey](const QPixmap& picture) {
        if (self && self->m_loadKey == loadKey) {
            self->m_picture = picture;
            self->update();
        }
    });
}

void PhotoTile::paintEvent(QPaintEvent*)
{
    const std::optional<QString> path = m_controller.url(m_entryID, m_info.fileName);
    // Loading comes before painting, so a picture already in the cache shows in this same pass.
    loadIfNeeded(path);
    QPainter painter(this);
    m_presence->apply(painter);
    // Painted at full size in every case; the presence has set up the painter to shrink and fade
    // it.
    paintTile(painter, QRectF(0, 0, std::lround(tileWidth(m_info)), height), path);
}

void PhotoTile::paintTile(QPainter& painter, const QRectF& bounds, const std::optional<QString>& path) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = StyleEnvironment::isDark(this);
    const QPainterPath shape = ContinuousCorners::roundedRect(bounds, radius);
    painter.fillPath(shape, Palette::paperDeep().resolve(dark));
    // A picture is drawn whenever one is held, and the symbol stands for a missing file. A file
    // still decoding, or one that failed to, leaves the plain ground.
    if (!m_picture.isNull()) {
        // Filling the tile, the overflow clipped.
        painter.save();
        painter.setClipPath(shape);
        const QSizeF picture = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
        // Expanding covers both sides, and the surplus is cut evenly. A 400 × 67 thumbnail in a
        // 192 × 96 tile becomes about 573 × 96, so some 190 is clipped off at the left and at the
        // right.
        const QSizeF filled = picture.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(bounds.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
        painter.restore();
    } else if (!path) {
        Symbols::paint(painter, QRectF(bounds.center() - QPointF(10, 10), QSizeF(20, 20)),
                       QStringLiteral("photo"), Palette::withOpacity(Palette::inkSoft().resolve(dark), 0.7));
    }
    painter.fillPath(ContinuousCorners::border(bounds, radius, 1), Palette::rule().resolve(dark));
}

void PhotoTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_removeFade->setShown(true);
}

void PhotoTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_removeFade->setShown(false);
}

// Nothing in the tile sets the state back when it is shown again; the strip has to report it anew.
void PhotoTile::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    setOnScreen(false);
}

void PhotoTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Keeps the cross in the top right corner as the width animates: in a tile 128 wide it stands
    // at x = 128 − 5 − 20 = 103.
    m_removeButton->move(int(width() - removeInset - removeSide), int(removeInset));
}

void PhotoTile::contextMenuEvent(QContextMenuEvent* event)
{
    // Looked up afresh for this menu. Removal stays enabled without a file, since it acts on the
    // record.
    const bool present = m_controller.url(m_entryID, m_info.fileName).has_value();
    RoleMenu menu(this);
    QAction* open = menu.addAction(L10n::string(QStringLiteral("Open photo")), this, &PhotoTile::openPreview);
    QAction* show = menu.addAction(L10n::string(QStringLiteral("Show in Finder")), this,
                                   [this] { m_controller.showInFileManager(m_entryID, m_info.fileName); });
    open->setEnabled(present);
    show->setEnabled(present);
    menu.addSeparator();
    RoleMenu::setDestructive(
        menu.addAction(L10n::string(QStringLiteral("Remove Photo…")), this, &PhotoTile::requestRemoval));
    menu.exec(event->globalPos());
}

} // namespace jg
