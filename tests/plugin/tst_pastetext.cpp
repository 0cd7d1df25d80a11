// SPDX-License-Identifier: MIT
// The paste against a real second X client that holds an editable text with a selection and the
// keyboard focus, and which window has that focus.
#include "ClipboardTestData.h"
#include "RecordingUi.h"
#include "SelectionClientProcess.h"

#include "plugin/FocusedWindow.h"
#include "plugin/QuillvanePlugin.h"
#include "plugin/QuillvaneUtils.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QTest>
#include <QWidget>

#include <optional>

namespace {

using namespace ClipboardTestData;
using QuillvaneUtils::PasteOutcome;

const QString kText = QStringLiteral("text/plain");
const QString kBefore = QStringLiteral("Keep this. ");
const QString kSelection = QStringLiteral("replace me");
const QString kAfter = QStringLiteral(" And this.");

} // namespace

class TestPasteText final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pasteReplacesTheSelection_data();
    void pasteReplacesTheSelection();
    void copyMadeMeanwhileStays();
    void captureWaitsForThePasteUnderWay();
    // Last: the client cannot take the focus back from a window of this process.
    void focusedWindowFollowsTheFocus();

private:
    // Pastes text into the focused window and waits for the clipboard to go back; the result is
    // what done received.
    std::optional<QuillvaneUtils::PasteOutcome> paste(const QString &text);

    SelectionClientProcess m_client;
};

void TestPasteText::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_client.start(), "the selection client did not get the keyboard focus");
}

void TestPasteText::init()
{
    QVERIFY(m_client.clearClipboard());
    QVERIFY(QTest::qWaitFor([] { return clipboard()->mimeData()->formats().isEmpty(); }, 10000));
}

std::optional<PasteOutcome> TestPasteText::paste(const QString &text)
{
    std::optional<PasteOutcome> outcome;
    QuillvaneUtils::pasteText(text, FocusedWindow::current(), [&outcome](PasteOutcome done) { outcome = done; });
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, 10000);
    return outcome;
}

void TestPasteText::pasteReplacesTheSelection_data()
{
    QTest::addColumn<Formats>("before");
    QTest::addColumn<QString>("answer");

    QTest::newRow("rich text and an image kept") << Formats{{"text/html", "<b>held</b>"}, {kText, "held"},
        {"image/png", pngImage()}} << QStringLiteral("the answer");
    QTest::newRow("lines and other scripts")
        << Formats{{kText, "held before"}} << QStringLiteral("Zeile eins\nzweite Zeile: \u00e9t\u00e9 \u2713");
    QTest::newRow("empty clipboard stays empty") << Formats{} << QStringLiteral("into an empty clipboard");
}

// The application takes the text as if the user had pasted it, and the clipboard then holds
// what it held before, every format, as the other application sees it.
void TestPasteText::pasteReplacesTheSelection()
{
    QFETCH(Formats, before);
    QFETCH(QString, answer);

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    if (!before.isEmpty()) {
        QVERIFY(m_client.offer(before));
        QVERIFY(QTest::qWaitFor([&] { return seesFormats(before); }, 10000));
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(paste(answer), std::optional<PasteOutcome>(PasteOutcome::Pasted));
    // Back once the application had taken the text, not at the longest wait.
    QVERIFY2(clock.elapsed() < QuillvaneUtils::kPasteLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_client.text(), kBefore + answer + kAfter);

    const QStringList seen = m_client.clipboardFormats();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(seen.contains(it.key()), qPrintable(it.key() + " missing from " + seen.join(' ')));
        QCOMPARE(m_client.clipboardData(it.key()), it.value());
    }
    if (before.isEmpty())
        QCOMPARE(seen, QStringList());
}

// Another application that copies while the paste waits keeps its copy: only the paste's own
// text goes back.
void TestPasteText::copyMadeMeanwhileStays()
{
    QVERIFY(m_client.select(kSelection));
    const Formats meanwhile{{kText, "copied while the paste waited"}};
    std::optional<PasteOutcome> pasted;
    QuillvaneUtils::pasteText(
        QStringLiteral("pasted"), FocusedWindow::current(), [&pasted](PasteOutcome done) { pasted = done; });
    QVERIFY(m_client.offer(meanwhile));
    QVERIFY(QTest::qWaitFor([&] { return pasted.has_value(); }, 10000));
    QTest::qWait(200);
    QCOMPARE(m_client.clipboardData(kText), meanwhile.value(kText));
}

// The identifier names the window that has the keyboard focus, whichever client made it.
void TestPasteText::focusedWindowFollowsTheFocus()
{
    QVERIFY(m_client.select(kSelection));
    const std::uint64_t client = FocusedWindow::current();
    QVERIFY(client != 0);

    QWidget here;
    here.setWindowTitle(QStringLiteral("Focus here"));
    here.resize(200, 100);
    here.show();
    here.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&here));
    const std::uint64_t own = FocusedWindow::current();
    QVERIFY(own != client);
    QCOMPARE(own, std::uint64_t(here.winId()));
}

// A key released while an answer is being pasted: its capture waits until the application has
// taken the answer and the clipboard is back, so it neither copies the answer as the selection
// nor puts back a clipboard that the paste still needs.
void TestPasteText::captureWaitsForThePasteUnderWay()
{
    const Formats before{{kText, "held before the keys"}};
    const QString answer = QStringLiteral("the answer of the first key");
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network);
    const auto appear = [&plugin](QString context, QJsonObject settings) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload{{"settings", settings}};
        plugin.willAppear(context, action, payload);
    };
    const auto press = [&plugin](QString context) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload;
        plugin.keyUp(context, action, payload);
    };
    appear("REPLACE", {{"prompt", "Fix:"}, {"after_answer", "replace"}});
    appear("WINDOW", {{"prompt", "Sum:"}});

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_client.offer(before));
    QVERIFY(QTest::qWaitFor([&] { return seesFormats(before); }, 10000));
    press("REPLACE");
    QTRY_COMPARE(ui.requests, QStringList{"replace:Fix:\n\n" + kSelection});

    // The second key goes the moment the answer is on the clipboard, before the application pastes.
    bool pressedDuringPaste = false;
    const QMetaObject::Connection watch = connect(clipboard(), &QClipboard::dataChanged, this, [&] {
        if (!pressedDuringPaste && clipboard()->text() == answer) {
            pressedDuringPaste = true;
            press("WINDOW");
        }
    });
    std::optional<bool> placed;
    ui.lastAnswerHandler(answer, [&placed](bool done) { placed = done; });
    QVERIFY(QTest::qWaitFor([&] { return placed.has_value() && ui.requests.size() == 2; }, 10000));
    disconnect(watch);

    QVERIFY(pressedDuringPaste);
    QCOMPARE(placed, std::optional<bool>(true));
    QCOMPARE(m_client.text(), kBefore + answer + kAfter);
    QVERIFY2(!ui.requests.at(1).contains(answer), qPrintable(ui.requests.at(1)));
    QCOMPARE(m_client.clipboardData(kText), before.value(kText));
}

QTEST_MAIN(TestPasteText)
#include "tst_pastetext.moc"
