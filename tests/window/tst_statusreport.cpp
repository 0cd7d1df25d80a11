// SPDX-License-Identifier: MIT
#include "window/StatusLine.h"
#include "window/StatusReport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Step = std::function<void(StatusReport &)>;

const QString kWarning = QStringLiteral("Press Escape again to discard what you typed.");
const QString kNormalStyle = QStringLiteral("QLabel { color: #E0E1E3 }");
const QString kErrorStyle = QStringLiteral("QLabel { color: #FFD700 }");

// The report laid out in a window of its own, as the prompt window lays it out.
struct ReportWindow
{
    QWidget window;
    StatusReport report;

    ReportWindow()
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(report.loader());
        row->addWidget(report.line(), 1);
    }
};

} // namespace

Q_DECLARE_METATYPE(Step)

class TestStatusReport final : public QObject
{
    Q_OBJECT

private slots:
    void warningGivesBackWhatWasThere_data();
    void warningGivesBackWhatWasThere();
    void loaderTurnsOnlyOnScreen_data();
    void loaderTurnsOnlyOnScreen();
};

// Rows: what the line showed before the warning, what was said while it stood, and what the line
// shows once it is withdrawn.
void TestStatusReport::warningGivesBackWhatWasThere_data()
{
    QTest::addColumn<Step>("before");
    QTest::addColumn<Step>("meanwhile");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("shown");
    const Step nothing = [](StatusReport &) {};
    QTest::newRow("nothing shown") << nothing << nothing << QString() << QString() << false;
    QTest::newRow("a note") << Step(
        [](StatusReport &report) { report.say(QStringLiteral("Stopped."), StatusReport::Tone::Normal); })
                            << nothing << QStringLiteral("Stopped.") << kNormalStyle << true;
    QTest::newRow("an error") << Step(
        [](StatusReport &report) { report.say(QStringLiteral("No response."), StatusReport::Tone::Error); })
                              << nothing << QStringLiteral("No response.") << kErrorStyle << true;
    QTest::newRow("an error, hidden since") << Step([](StatusReport &report) {
        report.say(QStringLiteral("No response."), StatusReport::Tone::Error);
        report.setShown(false);
    }) << nothing << QStringLiteral("No response.")
                                            << kErrorStyle << false;
    QTest::newRow("the loading phrase") << Step(
        [](StatusReport &report) { report.startLoading(QStringLiteral("Loading...")); })
                                        << nothing << QStringLiteral("Loading...") << kNormalStyle << true;
    QTest::newRow("an error, then a note over the warning")
        << Step([](StatusReport &report) { report.say(QStringLiteral("No response."), StatusReport::Tone::Error); })
        << Step([](StatusReport &report) { report.say(QStringLiteral("Stopped."), StatusReport::Tone::Normal); })
        << QStringLiteral("Stopped.") << kNormalStyle << true;
    QTest::newRow("a note, then an error over the warning")
        << Step([](StatusReport &report) { report.say(QStringLiteral("Stopped."), StatusReport::Tone::Normal); })
        << Step([](StatusReport &report) { report.say(QStringLiteral("No response."), StatusReport::Tone::Error); })
        << QStringLiteral("No response.") << kErrorStyle << true;
}

void TestStatusReport::warningGivesBackWhatWasThere()
{
    QFETCH(Step, before);
    QFETCH(Step, meanwhile);
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(bool, shown);
    ReportWindow shownWindow;
    StatusReport &report = shownWindow.report;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    before(report);
    report.warn(kWarning);
    QCOMPARE(report.line()->text(), kWarning);
    QCOMPARE(report.line()->styleSheet(), kNormalStyle);
    QVERIFY(report.line()->isVisible());
    meanwhile(report);

    report.withdrawWarning();
    QCOMPARE(report.line()->text(), text);
    QCOMPARE(report.line()->styleSheet(), style);
    QCOMPARE(report.line()->isVisible(), shown);
    // Withdrawn once: a second time changes nothing.
    report.say(QStringLiteral("Response copied to clipboard!"), StatusReport::Tone::Normal);
    report.withdrawWarning();
    QCOMPARE(report.line()->text(), QStringLiteral("Response copied to clipboard!"));
}

// Rows: whether the window is on screen when loading starts, and what happens to it then.
void TestStatusReport::loaderTurnsOnlyOnScreen_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("turning");
    QTest::addColumn<bool>("loaderShown");
    QTest::newRow("on screen") << true << QString() << true << true;
    QTest::newRow("off screen") << false << QString() << false << false;
    QTest::newRow("off screen, then shown") << false << QStringLiteral("show") << true << true;
    QTest::newRow("on screen, then hidden") << true << QStringLiteral("hide") << false << false;
    QTest::newRow("on screen, then stopped") << true << QStringLiteral("stop") << false << false;
    QTest::newRow("stopped off screen, then shown") << false << QStringLiteral("stop show") << false << false;
}

void TestStatusReport::loaderTurnsOnlyOnScreen()
{
    QFETCH(bool, shownFirst);
    QFETCH(QString, then);
    QFETCH(bool, turning);
    QFETCH(bool, loaderShown);
    ReportWindow shownWindow;
    StatusReport &report = shownWindow.report;
    const auto show = [&] {
        shownWindow.window.show();
        report.resumeLoader();
        return QTest::qWaitForWindowExposed(&shownWindow.window);
    };
    if (shownFirst)
        QVERIFY(show());
    report.startLoading(QStringLiteral("Loading..."));
    QCOMPARE(report.line()->text(), QStringLiteral("Loading..."));
    for (const QString &step : then.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("show")) {
            QVERIFY(show());
        } else if (step == QLatin1String("hide")) {
            shownWindow.window.hide();
            report.pauseLoader();
        } else if (step == QLatin1String("stop")) {
            report.stopLoading();
        }
    }
    QCOMPARE(report.loader()->movie()->state() == QMovie::Running, turning);
    QCOMPARE(report.loader()->isVisible(), loaderShown);
}

QTEST_MAIN(TestStatusReport)
#include "tst_statusreport.moc"
