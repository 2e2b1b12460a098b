#pragma once

#include <QObject>
#include <QString>
#include <QVariantAnimation>

class QWidget;

namespace jg {

class AttachmentsController;

// Lets a view (the entry's card) take photos dragged onto it from the file
// manager or another application and adds them to one entry. While a drag of
// files or image data hovers the view or anything inside it, a dashed
// highlight with "Drop to add photos" covers it and the controller's
// dropTargetID names the entry (which also brings up the entry's photo strip
// with its add tile). Drags of anything else, such as plain text, pass to
// the widgets inside as usual.
class PhotoDropTarget final : public QObject {
    Q_OBJECT

public:
    static constexpr double radius = 14;
    static constexpr double fillOpacity = 0.05;
    static constexpr double borderOpacity = 0.7;
    static constexpr double borderWidth = 1.5;
    static constexpr double dash = 6;
    static constexpr double gap = 4;
    static constexpr double captionHeight = 26;
    static constexpr double captionPadding = 12;
    static constexpr double captionBottom = 16;
    static constexpr int fadeMilliseconds = 150;

    // Lives as long as `target`.
    PhotoDropTarget(QWidget& target, AttachmentsController& controller, QString entryID);

    bool isTargeted() const;
    // The highlight's opacity now (0 hidden, 1 shown).
    double highlightOpacity() const { return m_opacity; }
    QWidget* highlight() const { return m_highlight; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handlesDragOver(QObject* watched) const;
    void leave();
    void followTarget();
    void placeHighlight();

    QWidget& m_target;
    AttachmentsController& m_controller;
    QString m_entryID;
    QWidget* m_highlight;
    QVariantAnimation m_fade;
    double m_opacity = 0;
    // Moving between widgets inside the target sends a leave and an enter;
    // only a leave not followed by an enter clears the target.
    quint64 m_enters = 0;
};

} // namespace jg
