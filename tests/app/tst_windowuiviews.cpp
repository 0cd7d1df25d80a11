// SPDX-License-Identifier: MIT
// The view of answers a user chooses in one window of the program is the one its next windows open
// with; windows of another user interface (another plugin in the same process) keep their own.
#include "PromptWindows.h"
#include "api/QuillvaneApi.h"
#include "app/WindowUi.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The window the user interface put on screen last: the one not on screen before.
QuillvaneWindow *openedAfter(const QList<QuillvaneWindow *> &before)
{
    for (QuillvaneWindow *window : PromptWindows::visible()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

QuillvaneWindow *openFreePrompt(WindowUi &ui)
{
    const QList<QuillvaneWindow *> before = PromptWindows::visible();
    ui.openFreePrompt([] { return ServiceSettings(); }, {});
    QuillvaneWindow *window = openedAfter(before);
    if (window && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

} // namespace

class TestWindowUiViews final : public QObject
{
    Q_OBJECT

private slots:
    void nextWindowsOpenWithTheChoice_data();
    void nextWindowsOpenWithTheChoice();
    void cleanup();
};

void TestWindowUiViews::cleanup()
{
    qDeleteAll(PromptWindows::all());
}

// Rows: whether the next window was prepared (its key held down) before the choice was made, and
// whether it belongs to another user interface.
void TestWindowUiViews::nextWindowsOpenWithTheChoice_data()
{
    QTest::addColumn<bool>("preparedBefore");
    QTest::addColumn<bool>("otherUi");
    QTest::addColumn<QString>("opensWith");
    QTest::newRow("a new window") << false << false << QStringLiteral("Formatted");
    QTest::newRow("a window prepared before the choice") << true << false << QStringLiteral("Formatted");
    QTest::newRow("a window of another user interface") << false << true << QStringLiteral("Plain");
    QTest::newRow("a window prepared by another user interface") << true << true << QStringLiteral("Plain");
}

void TestWindowUiViews::nextWindowsOpenWithTheChoice()
{
    QFETCH(bool, preparedBefore);
    QFETCH(bool, otherUi);
    QFETCH(QString, opensWith);
    auto ui = std::make_unique<WindowUi>();
    auto other = std::make_unique<WindowUi>();
    WindowUi &nextUi = otherUi ? *other : *ui;

    QuillvaneWindow *first = openFreePrompt(*ui);
    QVERIFY(first);
    if (preparedBefore)
        nextUi.prepareWindow();
    emit first->api()->streamingResponse(QStringLiteral("Some **text**"));
    emit first->api()->streamingResponseFinished(QStringLiteral("c-1"));
    QPushButton *formatted = PromptWindows::viewButton(*first, QStringLiteral("Formatted"));
    QVERIFY(formatted && formatted->isVisible());
    QTest::mouseClick(formatted, Qt::LeftButton);
    QVERIFY(formatted->isChecked());

    QuillvaneWindow *next = openFreePrompt(nextUi);
    QVERIFY(next);
    QVERIFY(next != first);
    emit next->api()->streamingResponse(QStringLiteral("More *text*"));
    QVERIFY(PromptWindows::viewButton(*next, opensWith)->isChecked());
    QCOMPARE(next->shownView(), opensWith == QLatin1String("Formatted") ? AnswerView::Formatted : AnswerView::Plain);
    // The first window keeps the view its user chose.
    QCOMPARE(first->shownView(), AnswerView::Formatted);
}

QTEST_MAIN(TestWindowUiViews)
#include "tst_windowuiviews.moc"
