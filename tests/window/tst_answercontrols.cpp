// SPDX-License-Identifier: MIT
#include "window/AnswerControls.h"
#include "window/CustomQPushButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

Q_DECLARE_METATYPE(ServiceSettings::Service)

namespace {

// The controls laid out as the window lays them out: stepping and Try again in the header,
// Continue Conversation in the row below.
struct ControlsWindow
{
    QWidget window;
    AnswerControls controls;

    ControlsWindow()
    {
        auto *column = new QVBoxLayout(&window);
        auto *header = new QHBoxLayout;
        controls.addTo(header);
        column->addLayout(header);
        column->addWidget(controls.continueButton());
    }

    bool shows(const QWidget *widget) const { return widget->isVisibleTo(&window); }
    QLabel *position() const { return window.findChild<QLabel *>(QStringLiteral("answerPosition")); }
};

} // namespace

class TestAnswerControls final : public QObject
{
    Q_OBJECT

private slots:
    void followTheAnswers_data();
    void followTheAnswers();
    void continueWaitsForAWholeAnswer_data();
    void continueWaitsForAWholeAnswer();
};

// Rows: how many answers there are, which is on show and whether another is on its way; whether
// stepping shows and where it can go, the position it says, and Try again.
void TestAnswerControls::followTheAnswers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("stepping");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("tryAgainShown");
    QTest::addColumn<bool>("tryAgainEnabled");
    QTest::newRow("no answer yet") << 0 << -1 << false << false << false << false << "0 of 0" << false << true;
    QTest::newRow("the first on its way") << 0 << -1 << true << false << false << false << "0 of 0" << false << false;
    QTest::newRow("the first streaming") << 1 << 0 << true << false << false << false << "1 of 1" << false << false;
    QTest::newRow("one answer") << 1 << 0 << false << false << false << false << "1 of 1" << true << true;
    QTest::newRow("the second on its way") << 2 << 1 << true << true << false << false << "2 of 2" << true << false;
    QTest::newRow("the newest of two") << 2 << 1 << false << true << true << false << "2 of 2" << true << true;
    QTest::newRow("the first of two") << 2 << 0 << false << true << false << true << "1 of 2" << true << true;
    QTest::newRow("the middle of three") << 3 << 1 << false << true << true << true << "2 of 3" << true << true;
}

void TestAnswerControls::followTheAnswers()
{
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(bool, running);
    QFETCH(bool, stepping);
    ControlsWindow shownWindow;
    const AnswerControls &controls = shownWindow.controls;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    QVERIFY(!shownWindow.shows(controls.previousButton()));
    QVERIFY(!shownWindow.shows(controls.tryAgainButton()));

    shownWindow.controls.update(count, shown, running);
    QCOMPARE(shownWindow.shows(controls.previousButton()), stepping);
    QCOMPARE(shownWindow.shows(shownWindow.position()), stepping);
    QCOMPARE(shownWindow.shows(controls.nextButton()), stepping);
    QTEST(controls.previousButton()->isEnabled(), "back");
    QTEST(controls.nextButton()->isEnabled(), "forward");
    QTEST(shownWindow.position()->text(), "position");
    QTEST(shownWindow.shows(controls.tryAgainButton()), "tryAgainShown");
    QTEST(controls.tryAgainButton()->isEnabled(), "tryAgainEnabled");
    QVERIFY(!shownWindow.shows(controls.continueButton()));
}

// Rows: whether Continue Conversation showed, the service of the request that starts, and whether
// it shows while the answer comes: continuing here takes the answer, so only whole ones.
void TestAnswerControls::continueWaitsForAWholeAnswer_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<ServiceSettings::Service>("service");
    QTest::addColumn<bool>("meanwhile");
    QTest::newRow("the Quillvane service, on its chat page") << true << ServiceSettings::Service::Quillvane << true;
    QTest::newRow("the Quillvane service, nothing to continue")
        << false << ServiceSettings::Service::Quillvane << false;
    QTest::newRow("an OpenAI-compatible service, here") << true << ServiceSettings::Service::OpenAi << false;
    QTest::newRow("an OpenAI-compatible service, hidden") << false << ServiceSettings::Service::OpenAi << false;
}

void TestAnswerControls::continueWaitsForAWholeAnswer()
{
    QFETCH(bool, before);
    QFETCH(ServiceSettings::Service, service);
    ControlsWindow shownWindow;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    shownWindow.controls.setContinueShown(before);
    QCOMPARE(shownWindow.shows(shownWindow.controls.continueButton()), before);

    shownWindow.controls.requestStarted(service);
    QTEST(shownWindow.shows(shownWindow.controls.continueButton()), "meanwhile");
    shownWindow.controls.setContinueShown(true);
    QVERIFY(shownWindow.shows(shownWindow.controls.continueButton()));
}

QTEST_MAIN(TestAnswerControls)
#include "tst_answercontrols.moc"
