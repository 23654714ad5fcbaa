// The windows by keyboard: Enter and the space bar on every button, Tab through the secondary
// window in its order, and the focus shown on every control that takes it.

#include "app/form1.h"
#include "platform/gui/caption_button.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kova::app {
namespace {

class StartRecorder : public gui::ProgramStarter {
public:
    void start(const QString&, const QStringList&) override { ++started; }
    int started = 0;
};

class Keyboard : public ::testing::Test {
protected:
    Keyboard()
    {
        drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
        form = std::make_unique<Form1>("C:\\a.mdb", messages, dialog);
        form->starter = &starts;
        form->KOVA_TABLES();
    }
    ~Keyboard() override
    {
        form->unloadForm2();
        QTest::qWait(1);
    }
    // Shows `window` as the active window, so that its controls really take the focus.
    static bool activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // Opens the secondary window on Table1 (viewer mode), or after "Find MDBs" (list mode).
    viewer::Form2& secondary(bool listMode)
    {
        if (listMode) {
            form->Command5->click();
        } else {
            form->List2->setCurrentRow(0);
            form->List2->currentItem()->setSelected(true);
            form->Show_Record(1);
        }
        viewer::Form2* f = form->form2();
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(activate(f));
        return *f;
    }
    static void send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
    {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
    }

    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    StartRecorder starts;
    std::unique_ptr<Form1> form;
};

// Return, the keypad's Enter and the space bar each click the focused button once, when the key
// is let go; a held key that repeats still clicks once; Enter with Ctrl or Alt does nothing.
TEST_F(Keyboard, EnterAndTheSpaceBarClickEveryButton)
{
    viewer::Form2& second = secondary(true);
    QList<QPushButton*> buttons = {second.Command1, second.Command2, form->Command3, form->Command5, form->Command1};
    for (QPushButton* button : buttons) {
        const std::string name = button->window()->objectName().toStdString() + "." + button->objectName().toStdString();
        SCOPED_TRACE(name + " \"" + button->text().toStdString() + "\"");
        ASSERT_TRUE(qobject_cast<gui::CaptionButton*>(button));
        ASSERT_TRUE(activate(button->window()));
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button);
        QSignalSpy clicks(button, &QPushButton::clicked);
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
                                             std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}}) {
            if (button == form->Command1 && key != Qt::Key_Return)
                continue; // "Exit" ends everything at its first click
            const qsizetype before = clicks.size();
            send(button, QEvent::KeyPress, key, modifiers, false);
            for (int i = 0; i < 3; ++i) { // held: the keyboard repeats the key
                send(button, QEvent::KeyRelease, key, modifiers, true);
                send(button, QEvent::KeyPress, key, modifiers, true);
            }
            EXPECT_EQ(clicks.size(), before) << "key " << key << ": no click before the key is let go";
            send(button, QEvent::KeyRelease, key, modifiers, false);
            EXPECT_EQ(clicks.size(), before + 1) << "key " << key;
            if (button != form->Command1) {
                QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
                QTest::keyClick(button, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
                EXPECT_EQ(clicks.size(), before + 1) << "key " << key;
            }
        }
    }
    EXPECT_FALSE(form->isVisible()); // "Exit" acted
    EXPECT_EQ(starts.started, 4);    // "Find MDBs": once to open the list, then once a key
}

// At start "Exit" has the focus, so Enter at once ends the program.
TEST_F(Keyboard, EnterAtStartEndsTheProgram)
{
    form->startUp();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(QApplication::focusWidget(), form->Command1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

QStringList walk(QWidget* window, bool forward, int steps)
{
    QStringList names{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < steps; ++i) {
        if (forward)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* focus = QApplication::focusWidget();
        names << (focus && focus->window() == window ? focus->objectName() : QStringLiteral("(elsewhere)"));
    }
    return names;
}

// Tab and Shift+Tab walk the secondary window's controls in its order, also out of the field text
// box, which takes no tab character and stays editable; hidden controls are passed over.
TEST_F(Keyboard, TabWalksTheSecondaryWindowInItsOrder)
{
    viewer::Form2& second = secondary(false);
    ASSERT_EQ(QApplication::focusWidget(), second.Text1);
    const QString shown = second.Text1->toPlainText();
    EXPECT_EQ(walk(&second, true, 5), (QStringList{"Text1", "Text2", "Command1", "Text3", "HScroll1", "Text1"}));
    EXPECT_EQ(walk(&second, false, 5), (QStringList{"Text1", "HScroll1", "Text3", "Command1", "Text2", "Text1"}));
    EXPECT_EQ(second.Text1->toPlainText(), shown);
    EXPECT_FALSE(second.Text1->isReadOnly());
    QTest::keyClicks(second.Text1, "x");
    EXPECT_EQ(second.Text1->toPlainText(), "x" + shown);

    form->Command5->click(); // list mode: the found list and its button join in
    ASSERT_TRUE(activate(&second));
    second.Text1->setFocus();
    EXPECT_EQ(walk(&second, true, 7),
              (QStringList{"Text1", "Text2", "Command1", "Text3", "List1", "Command2", "HScroll1", "Text1"}));
}

// Every control that takes the focus looks different with it, also when it came by the mouse or
// by the program (as at start), not only after a move by the keyboard.
TEST_F(Keyboard, EveryControlShowsItHasTheFocus)
{
    const auto check = [](QWidget* window, const QList<QWidget*>& controls) {
        ASSERT_TRUE(activate(window));
        for (QWidget* control : controls) {
            SCOPED_TRACE(window->objectName().toStdString() + "." + control->objectName().toStdString());
            QWidget* other = control == controls.front() ? controls.back() : controls.front();
            other->setFocus(Qt::MouseFocusReason);
            window->setAttribute(Qt::WA_KeyboardFocusChange, false); // as after a mouse press
            const QImage without = control->grab().toImage();
            control->setFocus(Qt::MouseFocusReason);
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            ASSERT_TRUE(control->hasFocus());
            const QImage with = control->grab().toImage();
            EXPECT_NE(with, without);
        }
    };
    viewer::Form2& second = secondary(false);
    check(&second, {second.Text1, second.Text2, second.Command1, second.Text3, second.HScroll1});
    form->Command5->click();
    second.List1->addItems({"C:\\a.mdb", "C:\\b.mdb"});
    check(&second, {second.List1, second.Command2, second.Text1});
    check(form.get(), QList<QWidget*>{form->Command1, form->Command3, form->Command5, form->Text2, form->Text1, form->Picture1,
                       form->List2});
}

} // namespace
} // namespace kova::app
