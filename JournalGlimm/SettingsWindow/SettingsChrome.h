#pragma once

#include <initializer_list>
#include <optional>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QActionGroup;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPropertyAnimation;
class QVBoxLayout;

namespace jg {

class ChipView;
class SpinnerView;

// The building blocks every tab of the Settings window is made of: the
// scrolling page, its titled sections on paper cards, the rows inside them,
// the compact menu picker, the thin rule between rows and the small status
// pill of a check.

// The scrolling page of one tab: a column of sections with room around it on
// the style's deep paper, never scrolling sideways.
//
// Views inside carry ids (setViewId) so the page can open at one of them and
// jump to another on request. The start: once, a moment after the page is
// first shown, the view `startAt` names is put at the top without animation.
// The jump: each time the page is shown and each time the token changes while
// it is shown, with a token above 0 and a target set, the target's bottom is
// eased to the bottom of the visible area a moment later. A token raised while
// the page is hidden therefore jumps when it is next shown, and so does every
// later showing. Both delays let the content finish its layout first; the
// jump's is the longer, so with both pending the jump decides.
class SettingsPage : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 24;
    static constexpr int verticalPadding = 20;
    static constexpr int sectionSpacing = 18;
    static constexpr int startDelayMs = 100, jumpDelayMs = 120, jumpDurationMs = 200;

    explicit SettingsPage(QWidget* parent = nullptr);

    // The column the sections go in, top-aligned and leading-aligned.
    QVBoxLayout* column() const { return m_column; }

    // Marks `view` (a section, usually) as the place `id` names.
    static void setViewId(QWidget* view, const QString& id);
    // The first view inside the page marked `id`; null when none is.
    QWidget* viewWithId(const QString& id) const;

    std::optional<QString> startAt() const { return m_startAt; }
    void setStartAt(const std::optional<QString>& id);
    std::optional<QString> scrollTarget() const { return m_scrollTarget; }
    void setScrollTarget(const std::optional<QString>& id);
    qint64 scrollToken() const { return m_scrollToken; }
    // A change while shown restarts the wait for the jump (or cancels it for
    // a token of 0 or less).
    void setScrollToken(qint64 token);

    // The running (or last) jump animation; null before the first animated
    // jump and after a jump made without motion.
    QPropertyAnimation* jumpAnimation() const;

    // The scroll position that puts the top of `view` at the top of the
    // visible area, and the one that puts its bottom at the bottom, both
    // within the scroll bar's range.
    int scrollValueShowingTop(const QWidget& view) const;
    int scrollValueShowingBottom(const QWidget& view) const;

    // The colour behind the sections: paperDeep of the style this page is
    // shown in.
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleJump();
    void scrollToStart();
    void jumpToTarget();

    QVBoxLayout* m_column;
    std::optional<QString> m_startAt;
    std::optional<QString> m_scrollTarget;
    qint64 m_scrollToken = 0;
    bool m_shownBefore = false;
    QTimer m_startTimer;
    QTimer m_jumpTimer;
    QPointer<QPropertyAnimation> m_jump;
};

// A titled group of settings: the title (upper-cased in the interface's
// locale, small and spaced, in the soft ink) above a paper card that stacks
// the rows, and the footer text below the card, wrapped to whatever height it
// needs. No title or footer draws none, and leaves no gap for it.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int partSpacing = 6;
    static constexpr int textInset = 4;
    static constexpr double titleSize = 11;
    static constexpr double titleTracking = 1;
    static constexpr double cardRadius = 10;
    static constexpr int contentPadding = 14;
    static constexpr int contentSpacing = 10;

    SettingsSection(const std::optional<QString>& title, const std::optional<QString>& footer,
                    QWidget* parent = nullptr);

    // The card's stack: leading-aligned content, 10 px apart, 14 px in.
    QVBoxLayout* content() const { return m_content; }
    // The title as drawn; empty without one.
    QString shownTitle() const;
    QString footer() const;

    QLabel* titleLabel() const { return m_title; }
    QWidget* card() const { return m_card; }
    QLabel* footerLabel() const { return m_footer; }

private:
    QLabel* m_title;
    QWidget* m_card;
    QLabel* m_footer;
    QVBoxLayout* m_content;
};

// One settings row: the label in ink at the leading edge, a flexible space of
// at least 12 px, the control at the trailing edge, centred vertically, 12 px
// apart. A label too long for the row wraps; the control keeps its size.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int minimumSpace = 12;

    // The row takes ownership of `control`.
    SettingsRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    QString label() const;
    QLabel* labelView() const { return m_label; }
    QWidget* control() const { return m_control; }

private:
    QLabel* m_label;
    QWidget* m_control;
};

// A compact pull-down for a row whose control is a choice: the closed face
// shows the caller's wording of the choice in ink with a chevron after it,
// the menu lists the options with a check mark on the selected one. It keeps
// its ideal size: never stretched by its row, never cut short.
class SettingsMenuPicker : public QToolButton {
    Q_OBJECT

public:
    static constexpr double chevronSide = 8;
    static constexpr double chevronGap = 4;
    static constexpr double sidePadding = 2;
    static constexpr double verticalPadding = 3;

    // Where the face's parts go, for a face whose top-left corner is the
    // origin: the label on one line, then the chevron, centred vertically.
    struct Layout {
        QRectF text;
        QRectF chevron;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& label, const QFont& font);

    // `title` names the choice for assistive technology only.
    explicit SettingsMenuPicker(const QString& title, QWidget* parent = nullptr);

    // Appends an option tagged with `value`.
    QAction* addOption(const QString& text, const QVariant& value);
    QList<QAction*> options() const;

    QString title() const { return m_title; }
    // The face, shown as given even when it does not name the selection.
    QString label() const { return text(); }
    void setLabel(const QString& label);

    // Checks the option tagged `value`; none is checked for an unknown one.
    // Does not emit `chosen`.
    void setSelection(const QVariant& value);
    QVariant selection() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user picked an option (also the one already selected).
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QMenu* m_menu;
    QActionGroup* m_group;
};

// A choice among a few values as a row of joined segments, the chosen one
// filled with the style's control tint (the plain pressed look barely stands
// out in a dark appearance).
class SettingsSegments : public QWidget {
    Q_OBJECT

public:
    // `fillWidth`: the segments share the width they are given; otherwise the
    // row keeps its ideal size.
    explicit SettingsSegments(const QString& accessibleName, bool fillWidth = false,
                              QWidget* parent = nullptr);

    // Appends a segment tagged `id`.
    QAbstractButton* addSegment(const QString& text, int id);
    // Null for an unknown id.
    QAbstractButton* segment(int id) const;
    // Checks the segment of `id` (none for an unknown one) without emitting `chosen`.
    void setSelection(int id);

signals:
    // The user clicked a segment (also the one already chosen).
    void chosen(int id);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    bool m_fillWidth;
    QHBoxLayout* m_line;
    QButtonGroup* m_group;
};

// The parts one above the other, `spacing` apart, in a plain holder (a row
// and the note under it, say).
QWidget* settingsStack(std::initializer_list<QWidget*> parts, int spacing);

// A small text in the soft ink, as the notes under settings rows are.
QLabel* settingsNote(const QString& text = QString());

// The 1 px rule between the rows of a section, in the palette's rule colour.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    static constexpr int thickness = 1;

    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The result of a check, by status: what worked on a small sage capsule
// (one line, never wrapped), a failure as a warning symbol and small red text
// that wraps over as many lines as it needs, and a spinner with "Checking…"
// while the check runs.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    enum class Kind { works, failed, testing };
    struct Status {
        Kind kind = Kind::testing;
        QString text;

        static Status works(const QString& text) { return {Kind::works, text}; }
        static Status failed(const QString& text) { return {Kind::failed, text}; }
        static Status testing() { return {Kind::testing, QString()}; }
        bool operator==(const Status&) const = default;
    };

    // A failure: the symbol beside the first line of the text.
    static constexpr double failedSymbolSide = 12;
    static constexpr double failedSpacing = 5;
    // While testing: the spinner, then the words.
    static constexpr double testingSpacing = 6;

    // Where the parts of a pill of `width` go (a capsule only when it
    // worked, a spinner only while testing), and how many lines its text
    // takes; the pill's top-left corner is the origin.
    struct Layout {
        std::optional<QRectF> capsule;
        double capsuleOpacity = 0;
        double horizontalPadding = 0;
        std::optional<QRectF> symbol;
        std::optional<QRectF> spinner;
        QRectF text;
        int lines = 1;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const Status& status, double width);

    explicit StatusPill(QWidget* parent = nullptr);

    const Status& status() const { return m_status; }
    void setStatus(const Status& status);
    // The words drawn: the status's text, "Checking…" while testing.
    QString shownText() const;
    // The symbol drawn beside them; none while testing.
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStatus();
    void placeParts();

    Status m_status;
    ChipView* m_chip;
    SpinnerView* m_spinner;
};

} // namespace jg
