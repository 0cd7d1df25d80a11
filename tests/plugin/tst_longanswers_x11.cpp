// SPDX-License-Identifier: MIT
// Long answers streaming into the window of the plugin, on a real X server: a line of megabytes
// without a break, Markdown whose marks make Qt's reader slow. The plugin's thread keeps answering
// meanwhile: its timers fire on time, and after a capture, when the plugin holds the user's
// clipboard, another application's paste is served.
#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "SelectionClientProcess.h"
#include "WindowedPlugin.h"
#include "XWindows.h"
#include "window/ChangesView.h"
#include "window/QuillvaneWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString kToken = QStringLiteral("long-answers-token");
const QString kSelection = QStringLiteral("the selected words");
const QByteArray kClipboard = "what the user had copied before";
const QString kEditorTitle = QStringLiteral("Selection client");
constexpr qsizetype kLongAnswerBytes = 2 * 1024 * 1024;
// Far above what a piece or a rendering costs the thread now (a few milliseconds), and far below
// what one cost when a whole paragraph or the whole answer was laid out or parsed again. Under
// AddressSanitizer every allocation costs several times as much: the bound doubles there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLateMs = 300;
#else
constexpr int kLateMs = 150;
#endif
constexpr int kTickMs = 10;

// The local service's long answer up to bytes, with its lines ended as given: the same text on
// lines is what a selection of it would be, the answer on one line its reflowing.
QString bulkText(qsizetype bytes, const QString &end)
{
    QString text;
    for (int line = 1; text.size() < bytes; ++line)
        text += QStringLiteral("Line %1 of a long local answer: the quick brown fox jumps over the lazy dog.").arg(line)
            + end;
    text.truncate(bytes);
    return text;
}

// How late the thread's timers fire: the longest time between two ticks.
class TickWatch final
{
public:
    TickWatch()
    {
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longestGap() const { return qMax(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace

class TestLongAnswersX11 final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void threadAnswersWhileALongAnswerComes_data();
    void threadAnswersWhileALongAnswerComes();

private:
    LocalAssistantService m_service;
    SelectionClientProcess m_editor;
};

void TestLongAnswersX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    m_service.setPauseMs(0);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
    QVERIFY2(m_editor.start(), "the selection client did not get the keyboard focus");
}

void TestLongAnswersX11::cleanup()
{
    qDeleteAll(PromptWindows::all());
    m_service.setMode(LocalAssistantService::Mode::Answer);
    m_service.setAnswerBytes(0);
    m_service.setBulkShape(LocalAssistantService::BulkShape::Lines);
}

void TestLongAnswersX11::threadAnswersWhileALongAnswerComes_data()
{
    QTest::addColumn<AnswerView>("view");
    // The service echoes the request: the key's prompt comes back as the answer.
    QTest::addColumn<QString>("echoedPrompt");
    QTest::addColumn<QString>("selection");
    // The view is chosen once the whole answer has come, rather than before.
    QTest::addColumn<bool>("chosenAfter");
    QTest::newRow("2 MiB on one line, plain") << AnswerView::Plain << QString() << kSelection << false;
    QTest::newRow("2 MiB on one line, formatted") << AnswerView::Formatted << QString() << kSelection << false;
    QTest::newRow("40,000 characters of *a*a, formatted")
        << AnswerView::Formatted << QStringLiteral("*a").repeated(20000) << kSelection << false;
    QTest::newRow("40,000 characters of ~a~a, formatted")
        << AnswerView::Formatted << QStringLiteral("~a").repeated(20000) << kSelection << false;
    QTest::newRow("40,000 characters of `a`a, formatted")
        << AnswerView::Formatted << QStringLiteral("`a").repeated(20000) << kSelection << false;
    // Against a few words: after them the answer is one long insertion.
    QTest::newRow("2 MiB on one line, changes") << AnswerView::Changes << QString() << kSelection << false;
    QTest::newRow("2 MiB on one line, changes chosen after it came")
        << AnswerView::Changes << QString() << kSelection << true;
    // A selection of 256 KiB in lines that the answer puts on one line: a change at every line.
    const QString lines = bulkText(256 * 1024, QStringLiteral("\n"));
    QTest::newRow("2 MiB on one line, changes to 256 KiB in lines")
        << AnswerView::Changes << QString() << lines << false;
    QTest::newRow("2 MiB on one line, changes to 256 KiB in lines, chosen after it came")
        << AnswerView::Changes << QString() << lines << true;
}

void TestLongAnswersX11::threadAnswersWhileALongAnswerComes()
{
    QFETCH(AnswerView, view);
    QFETCH(QString, echoedPrompt);
    QFETCH(QString, selection);
    QFETCH(bool, chosenAfter);
    qsizetype answerLength = 0;
    QString prompt = QStringLiteral("Write at length:");
    if (echoedPrompt.isEmpty()) {
        m_service.setAnswerBytes(kLongAnswerBytes);
        m_service.setBulkShape(LocalAssistantService::BulkShape::OneLine);
        answerLength = kLongAnswerBytes;
    } else {
        m_service.setMode(LocalAssistantService::Mode::Echo);
        prompt = echoedPrompt;
        answerLength = echoedPrompt.size() + 2 + selection.size();
    }
    QVERIFY(m_editor.select(selection));
    QVERIFY(m_editor.offer({{"text/plain", kClipboard}}));

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.ui().answerViews().choose(chosenAfter ? AnswerView::Plain : view);
    wired.place("K1", {{"prompt", prompt}});
    QSignalSpy requests(&m_service, &LocalAssistantService::requestReceived);
    wired.press("K1");
    QVERIFY(requests.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 20000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QCOMPARE(window->shownView(), chosenAfter ? AnswerView::Plain : view);
    // The capture gave the user's clipboard back: this process serves it now.
    QTRY_COMPARE(QGuiApplication::clipboard()->text().toUtf8(), kClipboard);

    const TickWatch ticks;
    qint64 longestRead = 0;
    int reads = 0;
    const auto done = [&] { return window->answer().size() >= answerLength || ticks.longestGap() > kLateMs; };
    while (!done() || reads == 0) {
        // The editor reads the clipboard as a paste does; its read waits for this process. It
        // answers only while it has the focus, which the window takes.
        QVERIFY(XWindows::focus(kEditorTitle));
        QElapsedTimer read;
        read.start();
        QCOMPARE(m_editor.clipboardData(QStringLiteral("text/plain")), kClipboard);
        longestRead = qMax(longestRead, read.elapsed());
        ++reads;
        QTest::qWait(20);
    }
    QVERIFY2(ticks.longestGap() <= kLateMs,
        qPrintable(QStringLiteral("a timer fired %1 ms late, %2 of %3 characters in")
                       .arg(ticks.longestGap())
                       .arg(window->answer().size())
                       .arg(answerLength)));
    QVERIFY2(longestRead <= kLateMs, qPrintable(QString::number(longestRead)));
    QCOMPARE(window->answer().size(), answerLength);
    if (chosenAfter) {
        QTest::mouseClick(PromptWindows::viewButton(*window, QStringLiteral("Changes")), Qt::LeftButton);
        QCOMPARE(window->shownView(), view);
    }
    // The whole answer comes into the view shown, and the thread keeps answering until it has.
    const QTextEdit *formattedView = window->findChild<QTextBrowser *>();
    QVERIFY(formattedView);
    const ChangesView *changesView = window->findChild<ChangesView *>();
    QVERIFY(changesView);
    const auto shownLength = [&]() -> qsizetype {
        if (view == AnswerView::Changes) {
            // Deleted text and marks come on top of the answer's own.
            return changesView->isComparing() ? 0 : changesView->document()->characterCount();
        }
        return view == AnswerView::Formatted ? formattedView->document()->characterCount()
                                             : PromptWindows::answerEditor(*window)->document()->characterCount();
    };
    QVERIFY(
        QTest::qWaitFor([&] { return shownLength() >= answerLength - 16 || ticks.longestGap() > kLateMs; }, 120000));
    QVERIFY2(ticks.longestGap() <= kLateMs, qPrintable(QString::number(ticks.longestGap())));
    QVERIFY2(shownLength() >= answerLength - 16, qPrintable(QString::number(shownLength())));
    qInfo("%d clipboard reads, the longest %lld ms; timers at most %lld ms late", reads,
        static_cast<long long>(longestRead), static_cast<long long>(ticks.longestGap()));
}

QTEST_MAIN(TestLongAnswersX11)
#include "tst_longanswers_x11.moc"
