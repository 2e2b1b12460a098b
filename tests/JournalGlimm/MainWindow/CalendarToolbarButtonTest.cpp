/*
 * Checks the calendar button's texts in both states and its two ways of being pressed, the
 * shortcut and the mouse. The button does not switch itself: a press calls the test's callback,
 * which flips `showing` and passes it back through `setIsOn`, and the texts follow from that.
 */
#include "JournalGlimm/MainWindow/CalendarToolbarButton.h"

#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

class CalendarToolbarButtonTest : public test::EnglishInterfaceTest {};

TEST_F(CalendarToolbarButtonTest, TheHelpTextSaysWherePressingLeadsAndCtrl2PressesItFromAnywhereInTheWindow)
{
    bool showing = false;
    QWidget window;
    auto* field = new QLineEdit(&window);
    CalendarToolbarButton* button = nullptr;
    // The callback captures the variable by reference, so it reaches the finished button although
    // the pointer is still null while the constructor runs.
    button = new CalendarToolbarButton(
        false, [&] { button->setIsOn(showing = !showing); }, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(button);
    column->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto value = [&] {
        return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Value);
    };

    EXPECT_EQ(button->toolTip(), "Calendar (Ctrl+2)");
    EXPECT_EQ(button->accessibleName(), "Calendar");
    EXPECT_EQ(value(), QString());

    // Focus sits in the text field, so the key press has to work as a window shortcut.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    // A shortcut shows the button pressed for a moment before it acts.
    ASSERT_TRUE(test::processEventsUntil([&] { return showing; }));
    EXPECT_EQ(button->toolTip(), "Back to Home (Ctrl+2)");
    EXPECT_EQ(button->accessibleName(), "Calendar");
    EXPECT_EQ(value(), "Shown");

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(showing);
    EXPECT_EQ(button->toolTip(), "Calendar (Ctrl+2)");
}

} // namespace jg
