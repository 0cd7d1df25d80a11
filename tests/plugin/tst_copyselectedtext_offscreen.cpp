// SPDX-License-Identifier: MIT
#include "CaptureNow.h"
#include "ClipboardTestData.h"
#include "SelectionClientProcess.h"

#include "plugin/QuillvaneUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

namespace {

using namespace ClipboardTestData;

// Where no key can be injected the capture reads the clipboard as it is.
QString captureText(ClipboardTurns &turns)
{
    const SelectedText captured = captureNow(turns);
    if (captured.origin != SelectedText::Origin::Clipboard) {
        QTest::qFail("the capture claims to have sent a copy chord", __FILE__, __LINE__);
        return QStringLiteral("<wrong origin>");
    }
    return captured.text;
}

} // namespace

// The capture where the platform offers no way to inject keys: it still reads and restores.
class TestCopySelectedTextOffscreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void returnsTheTextAndRestoresEveryFormat_data();
    void returnsTheTextAndRestoresEveryFormat();
    void restoresAnImageObject();
    void emptyClipboardStaysEmpty();
    void sendsNoKeysToTheXServerAround();

private:
    ClipboardTurns m_turns{nullptr, 0};
};

void TestCopySelectedTextOffscreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void TestCopySelectedTextOffscreen::returnsTheTextAndRestoresEveryFormat_data()
{
    QTest::addColumn<Formats>("before");
    QTest::addColumn<QString>("result");

    const QByteArray png = pngImage();
    QTest::newRow("text") << Formats{{"text/plain", "plain words\nover two lines "}}
                          << QStringLiteral("plain words\nover two lines ");
    QTest::newRow("rich text") << Formats{{"text/html", "<b>bold</b>"}, {"text/plain", "bold"}}
                               << QStringLiteral("bold");
    QTest::newRow("png image and text") << Formats{{"image/png", png}, {"text/plain", "a caption"}}
                                        << QStringLiteral("a caption");
    QTest::newRow("png image alone") << Formats{{"image/png", png}} << QString();
    QTest::newRow("private binary format")
        << Formats{{"application/x-quillvane-test", QByteArray("\x00\x01\xff binary", 10)}} << QString();
}

void TestCopySelectedTextOffscreen::returnsTheTextAndRestoresEveryFormat()
{
    QFETCH(Formats, before);
    QFETCH(QString, result);

    auto *data = new QMimeData;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        data->setData(it.key(), it.value());
    clipboard()->setMimeData(data);

    QCOMPARE(captureText(m_turns), result);

    const QMimeData *after = clipboard()->mimeData();
    QVERIFY(after);
    QStringList formats = after->formats();
    formats.sort();
    QCOMPARE(formats, QStringList(before.keys()));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after->data(it.key()), it.value());
}

void TestCopySelectedTextOffscreen::restoresAnImageObject()
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    clipboard()->setImage(image);

    QCOMPARE(captureText(m_turns), QString());
    QCOMPARE(clipboard()->image(), image);
}

void TestCopySelectedTextOffscreen::emptyClipboardStaysEmpty()
{
    clipboard()->setText(QStringLiteral("about to go"));
    clipboard()->clear();
    QVERIFY(!clipboard()->mimeData() || clipboard()->mimeData()->formats().isEmpty());

    QCOMPARE(captureText(m_turns), QString());
    QVERIFY(!clipboard()->mimeData() || clipboard()->mimeData()->formats().isEmpty());
}

// An X server and a focused window with a selection are there, but this process is not on X: the
// capture must leave them alone rather than reach for the display on its own.
void TestCopySelectedTextOffscreen::sendsNoKeysToTheXServerAround()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (run under xvfb-run)");

    SelectionClientProcess xClient;
    QVERIFY2(xClient.start(), "the selection client did not get the keyboard focus");
    QVERIFY(xClient.clearClipboard());
    QVERIFY(xClient.select(QStringLiteral("stays in its window")));
    clipboard()->setText(QStringLiteral("local text"));

    QCOMPARE(captureText(m_turns), QStringLiteral("local text"));
    QCOMPARE(xClient.clipboardFormats(), QStringList());
    QCOMPARE(clipboard()->text(), QStringLiteral("local text"));
}

QTEST_MAIN(TestCopySelectedTextOffscreen)
#include "tst_copyselectedtext_offscreen.moc"
