/*
 * Checks that a change of style replaces the content widget with a newly built one, while setting
 * the same style again leaves it and its state alone. The old widget is not deleted at once but
 * through a deferred delete, so the tests flush those events by hand before expecting it to be
 * gone.
 */
#include "JournalGlimm/Style/Restyler.h"

#include "JournalGlimm/Style/StyleEnvironment.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace jg {

namespace {

// Content with some state of its own: half-typed text.
QWidget* makeEditor()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLineEdit(content));
    return content;
}

QLineEdit* editorIn(const Restyler& restyler)
{
    return restyler.content()->findChild<QLineEdit*>();
}

TEST(RestylerTest, AnUnchangedStyleKeepsTheSubtreeAndANewOneRebuildsIt)
{
    int built = 0;
    Restyler restyler(AppStyle::paper, [&] {
        built += 1;
        return makeEditor();
    });
    QSignalSpy restyled(&restyler, &Restyler::restyled);
    editorIn(restyler)->setText(QStringLiteral("half a thought"));
    // QPointer turns null when the widget is destroyed, which is how the test sees the deletion.
    const QPointer<QWidget> first = restyler.content();

    restyler.setStyle(AppStyle::paper);
    EXPECT_EQ(restyler.content(), first.data());
    EXPECT_EQ(editorIn(restyler)->text(), QStringLiteral("half a thought"));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(restyled.count(), 0);

    restyler.setStyle(AppStyle::midnight);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(restyled.count(), 1);
    EXPECT_NE(restyler.content(), first.data());
    EXPECT_TRUE(editorIn(restyler)->text().isEmpty());
    EXPECT_EQ(StyleEnvironment::appStyle(editorIn(restyler)), AppStyle::midnight);
    // No event loop runs in the test, so the pending deletion has to be delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old subtree is gone";
}

TEST(RestylerTest, AControlInsideTheSubtreeMayChangeTheStyle)
{
    // The click handler goes through this pointer because the builder is handed over before
    // `holder` is complete. It is read at the click, by which time it has been set.
    Restyler* restyler = nullptr;
    Restyler holder(AppStyle::paper, [&] {
        auto* picker = new QPushButton(QStringLiteral("Midnight"));
        QObject::connect(picker, &QPushButton::clicked, [&] { restyler->setStyle(AppStyle::midnight); });
        return picker;
    });
    restyler = &holder;
    const QPointer<QWidget> picker = holder.content();
    // The button's click handler is still running when the subtree is replaced.
    static_cast<QPushButton*>(picker.data())->click();
    EXPECT_EQ(holder.style(), AppStyle::midnight);
    // Deleting the button at once would destroy it inside its own click, so until the events are
    // sent it is merely hidden.
    EXPECT_FALSE(picker.isNull());
    EXPECT_TRUE(picker->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
}

} // namespace

} // namespace jg
