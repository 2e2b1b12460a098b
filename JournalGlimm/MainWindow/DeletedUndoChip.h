#pragma once

#include "JournalGlimm/Style/PaperCard.h"

#include <functional>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QRectF>
#include <QTimer>
#include <QWidget>

class QAbstractButton;

namespace jg {

class AppModel;

// The chip that floats at the bottom of the detail column for the seconds in
// which a deleted entry can still be restored: "Entry deleted · Undo" and a
// countdown of the whole seconds left, redrawn once a second from the
// model's clock. A second delete replaces the model's record and restarts
// the countdown from its new expiry.
class DeletedUndoChip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 34;
    static constexpr double radius = 17;
    static constexpr double padding = 16;
    static constexpr double spacing = 10;
    static constexpr double textSize = 13;
    static constexpr double symbolSide = 14;
    static constexpr int tickMilliseconds = 1000;
    static QKeySequence undoShortcut() { return QKeySequence(Qt::CTRL | Qt::Key_Z); }
    static PaperCard::Look cardLook() { return {radius, true, PaperElevation::page}; }

    // The seconds from `now` until `expiresAt`, a part of a second counting
    // as a whole one, never below 0.
    static qint64 secondsLeft(const QDateTime& expiresAt, const QDateTime& now);
    // "7s".
    static QString countdownText(qint64 seconds);

    struct Layout {
        QRectF card;
        QRectF symbol;
        QRectF deleted;
        QRectF separator;
        QRectF undo;
        QRectF countdown;

        bool operator==(const Layout&) const = default;
    };
    // The card's top-left corner at the origin. The countdown keeps the room
    // of two digits, so the chip does not narrow as it counts down.
    static Layout layout();

    // `undo` restores the deleted entry.
    DeletedUndoChip(AppModel& model, std::function<void()> undo, QWidget* parent = nullptr);

    // The countdown as drawn now.
    QString countdown() const;
    QAbstractButton* undoButton() const { return m_undoButton; }
    // Where the card lies inside the widget (the rest is its shadow's room).
    QRectF cardRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the expiry of the model's record when there is one.
    void readRecord();

    AppModel& m_model;
    std::function<void()> m_undo;
    QDateTime m_expiresAt;
    QAbstractButton* m_undoButton;
    QTimer m_tick;
};

} // namespace jg
