#include "platform/gui/ActionUpdate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace action_update_test {
namespace {

// Runs the event loop a few rounds; zero-delay timers fire in the first.
void Rounds(int n = 3) {
    for (int i = 0; i < n; ++i)
        QCoreApplication::processEvents();
}

void Input(QWidget* w) {
    QKeyEvent e(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(ActionUpdate, InputArmsOnePassThatRunsEveryRule) {
    QWidget window;
    int a = 0, b = 0;
    kx9::AddActionUpdate(&window, [&] { ++a; });
    kx9::AddActionUpdate(&window, [&] { ++b; });
    Rounds();
    const int first = a;
    EXPECT_GE(first, 1); // a new rule is evaluated once without waiting for input
    EXPECT_EQ(b, a);

    // Quiet: nothing runs.
    Rounds();
    EXPECT_EQ(a, first);

    // Three input events before the loop runs: one pass.
    const long passes = kx9::ActionUpdatePasses();
    Input(&window);
    Input(&window);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_EQ(a, first); // not yet: the pass waits for the loop
    Rounds();
    EXPECT_EQ(a, first + 1);
    EXPECT_EQ(b, first + 1);
    EXPECT_EQ(kx9::ActionUpdatePasses(), passes + 1);

    // A request of the program's own, without input.
    kx9::RequestActionUpdate();
    Rounds();
    EXPECT_EQ(a, first + 2);
}

TEST(ActionUpdate, RulesGoWithTheirOwner) {
    QWidget input;
    int count = 0;
    auto owner = std::make_unique<QObject>();
    kx9::AddActionUpdate(owner.get(), [&] { ++count; });
    Rounds();
    const int before = count;
    owner.reset();
    Input(&input);
    Rounds();
    EXPECT_EQ(count, before);
}

TEST(ActionUpdate, MenuAboutToShowRunsThePassAtOnce) {
    QWidget window;
    QMenu menu;
    kx9::UpdateBeforeShow(&menu);
    int count = 0;
    kx9::AddActionUpdate(&window, [&] { ++count; });
    Rounds();
    const int before = count;
    emit menu.aboutToShow();
    EXPECT_EQ(count, before + 1);
}

} // namespace
} // namespace action_update_test
