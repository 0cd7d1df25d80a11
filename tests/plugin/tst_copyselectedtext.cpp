// SPDX-License-Identifier: MIT
#include "CaptureNow.h"
#include "ClipboardTestData.h"
#include "SelectionClientProcess.h"

#include "app/MemoryRelease.h"
#include "plugin/QuillvaneUtils.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

namespace {

using namespace ClipboardTestData;

const QString kText = QStringLiteral("text/plain");
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");
constexpr qsizetype kBigFormatBytes = 20 * 1000 * 1000;

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    return QRegularExpression(QStringLiteral(R"(VmRSS:\s+(\d+))"))
        .match(QString::fromLatin1(status.readAll()))
        .captured(1)
        .toLongLong();
}

// As SelectionClientProcess::clipboardDigest answers it.
QByteArray digestOf(const QByteArray &content)
{
    return QByteArray::number(content.size()) + ' '
        + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// The text of a capture whose copy chord reached the client and changed the clipboard.
QString copiedText(ClipboardTurns &turns)
{
    const SelectedText captured = captureNow(turns);
    if (captured.origin != SelectedText::Origin::Copied)
        return QStringLiteral("<nothing copied>");
    return captured.text;
}

// Waits until this process has heard of the change too, so no stale notice of it can end a
// capture's wait early.
bool putOnClipboard(const Formats &formats)
{
    auto *data = new QMimeData;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        data->setData(it.key(), it.value());
    clipboard()->setMimeData(data);
    return QTest::qWaitFor([&] { return seesFormats(formats); }, 10000);
}

} // namespace

// The capture against a real second X client that holds a selection and the keyboard focus.
class TestCopySelectedText final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void returnsTheSelection_data();
    void returnsTheSelection();
    void nothingSelectedReadsNothing_data();
    void nothingSelectedReadsNothing();
    void earlierCopyNotYetHeardOfIsNoSelection();
    void slowCopyIsWaitedFor();
    void tooLateCopyIsUndone();
    void otherApplicationsCopyIsNoSelection_data();
    void otherApplicationsCopyIsNoSelection();
    void passwordManagersChangeStays_data();
    void passwordManagersChangeStays();
    void restoresEveryFormat_data();
    void restoresEveryFormat();
    void foreignImageIsFetchedOnceNeverDecoded();
    void manyBigFormatsCostAboutTheLargest_data();
    void manyBigFormatsCostAboutTheLargest();
    void selectionProtocolTargetsStayBehind();
    void consecutiveCallsEachCaptureTheirOwnSelection();
    void emptyClipboardStaysEmpty();

private:
    bool offerFromOtherClient(const Formats &formats);
    bool lateCopiesOver();

    // The program's one user of the clipboard, as the plugin has it.
    ClipboardTurns m_turns{nullptr, 0};
    SelectionClientProcess m_client;
    // A second application beside the one in front, never with the focus once the tests run.
    SelectionClientProcess m_other;
};

void TestCopySelectedText::initTestCase()
{
    // As the program does at its start: freed big blocks go back to the system, so the resident
    // memory says what is held.
    releaseLargeBlocksToSystem();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Started first, so that the other client has the focus from then on.
    QVERIFY2(m_other.start(QStringLiteral("Another program")), "the second client did not start");
    QVERIFY2(m_client.start(), "the selection client did not get the keyboard focus");
    // The client's first key loads its keyboard tables, which on a cold start takes longer than
    // a capture waits: that first copy is made here, and waited for until it is done.
    QVERIFY(m_client.select(QStringLiteral("first key")));
    (void)captureNow(m_turns);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.copyCount(), 1, 10000);
}

void TestCopySelectedText::init()
{
    QVERIFY(m_client.setCopyDelay(0));
    clipboard()->clear();
    QVERIFY(QTest::qWaitFor([] { return clipboard()->mimeData()->formats().isEmpty(); }, 10000));
}

bool TestCopySelectedText::offerFromOtherClient(const Formats &formats)
{
    return m_client.offer(formats) && QTest::qWaitFor([&] { return seesFormats(formats); }, 10000);
}

// Waits until no late copy of the last capture can be undone any more.
bool TestCopySelectedText::lateCopiesOver()
{
    bool over = false;
    QObject context;
    m_turns.afterLateCopies(&context, [&] { over = true; });
    return QTest::qWaitFor([&] { return over; }, 10000);
}

void TestCopySelectedText::returnsTheSelection_data()
{
    QTest::addColumn<QString>("selection");

    QTest::newRow("word") << QStringLiteral("Quillvane");
    QTest::newRow("sentence") << QStringLiteral("The quick brown fox, it said; jumps over (the) lazy dog!");
    QTest::newRow("several lines") << QStringLiteral("first line\nsecond line\n\tindented third");
    QTest::newRow("non-Latin") << QStringLiteral("naïve café ✨ 日本語 Ελληνικά");
    QTest::newRow("placeholders") << QStringLiteral("%1 and %2 stay literal");
    QTest::newRow("blanks around") << QStringLiteral("   padded both sides   ");
}

void TestCopySelectedText::returnsTheSelection()
{
    QFETCH(QString, selection);
    const QByteArray before = "text on the clipboard before";

    QVERIFY(m_client.select(selection));
    QVERIFY(putOnClipboard({{kText, before}}));

    QCOMPARE(copiedText(m_turns), selection);
    QCOMPARE(m_client.clipboardData(kText), before);
    QCOMPARE(clipboard()->text(), QString::fromUtf8(before));
}

void TestCopySelectedText::nothingSelectedReadsNothing_data()
{
    QTest::addColumn<bool>("heldByOtherClient");

    QTest::newRow("clipboard held here") << false;
    QTest::newRow("clipboard held by the other client") << true;
}

// What the clipboard held may be a password copied minutes ago: with nothing copied, none of it
// is in the result, and the clipboard is left exactly as it was, with the same owner.
void TestCopySelectedText::nothingSelectedReadsNothing()
{
    QFETCH(bool, heldByOtherClient);
    const Formats before{{kText, "copied a while ago"}};

    QVERIFY(m_client.showUnselected(QStringLiteral("text shown but nothing selected")));
    QVERIFY(heldByOtherClient ? offerFromOtherClient(before) : putOnClipboard(before));
    QSignalSpy changes(clipboard(), &QClipboard::dataChanged);

    const SelectedText captured = captureNow(m_turns);
    QCOMPARE(captured.origin, SelectedText::Origin::NothingCopied);
    QVERIFY(captured.nothingSelected());
    QCOMPARE(captured.text, QString());

    QCOMPARE(changes.count(), 0);
    if (heldByOtherClient)
        QVERIFY(m_client.ownsClipboard());
    QCOMPARE(m_client.clipboardData(kText), before.value(kText));
}

// The password was copied a moment before the key, and this process has not yet handled what the
// X server told it of that copy when the capture starts: that notice is no copy of a selection.
void TestCopySelectedText::earlierCopyNotYetHeardOfIsNoSelection()
{
    const QByteArray secret = "password copied just before the key";
    QVERIFY(m_client.showUnselected(QStringLiteral("text shown but nothing selected")));
    QVERIFY(m_client.offerUnheard({{kText, secret}}));

    const SelectedText captured = captureNow(m_turns);
    QCOMPARE(captured.text, QString());
    QCOMPARE(captured.origin, SelectedText::Origin::NothingCopied);
    QVERIFY(m_client.ownsClipboard());
    QCOMPARE(m_client.clipboardData(kText), secret);
}

// A busy application copies later than an idle one: the capture waits for it.
void TestCopySelectedText::slowCopyIsWaitedFor()
{
    const QByteArray before = "held before the slow copy";
    QVERIFY(m_client.select(QStringLiteral("copied after a while")));
    QVERIFY(offerFromOtherClient({{kText, before}}));
    QVERIFY(m_client.setCopyDelay(120));

    QCOMPARE(copiedText(m_turns), QStringLiteral("copied after a while"));
    QCOMPARE(m_client.clipboardData(kText), before);
}

// A copy that lands after the capture has given up must not take the place of what the clipboard
// held: it is put back.
void TestCopySelectedText::tooLateCopyIsUndone()
{
    const QByteArray before = "held before the late copy";
    QVERIFY(m_client.select(QStringLiteral("copied too late")));
    QVERIFY(offerFromOtherClient({{kText, before}}));
    QVERIFY(m_client.setCopyDelay(QuillvaneUtils::kCopyWaitMs + 200));

    const int copies = m_client.copyCount();
    QCOMPARE(captureNow(m_turns).origin, SelectedText::Origin::NothingCopied);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.copyCount(), copies + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.clipboardData(kText), before, 10000);
    QCOMPARE(clipboard()->text(), QString::fromUtf8(before));
}

void TestCopySelectedText::otherApplicationsCopyIsNoSelection_data()
{
    QTest::addColumn<int>("editorCopyDelayMs");

    QTest::newRow("nothing selected in the application in front") << -1;
    // Late for the wait, well after the other one, even on a busy machine.
    QTest::newRow("the application in front copies after the other one") << QuillvaneUtils::kCopyWaitMs + 100;
}

// Another program copies while the capture waits for the copy of the application in front: that
// is no selection. Nothing of it is taken, and the clipboard keeps it, also over a copy the
// application in front makes afterwards.
void TestCopySelectedText::otherApplicationsCopyIsNoSelection()
{
    QFETCH(int, editorCopyDelayMs);
    const QByteArray others = "copied by another program meanwhile";

    if (editorCopyDelayMs < 0) {
        QVERIFY(m_client.showUnselected(QStringLiteral("text shown but nothing selected")));
    } else {
        QVERIFY(m_client.select(QStringLiteral("the selected words")));
        QVERIFY(m_client.setCopyDelay(editorCopyDelayMs));
    }
    QVERIFY(putOnClipboard({{kText, "held before the key"}}));
    const int copies = m_client.copyCount();
    QVERIFY(m_other.later(120, {"offer", kText.toUtf8(), others}));

    const SelectedText captured = captureNow(m_turns);
    QCOMPARE(captured.origin, SelectedText::Origin::NothingCopied);
    QCOMPARE(captured.text, QString());
    QVERIFY(captured.nothingSelected());

    if (editorCopyDelayMs >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(m_client.copyCount(), copies + 1, 10000);
    QVERIFY(lateCopiesOver());
    QCOMPARE(m_client.clipboardData(kText), others);
}

void TestCopySelectedText::passwordManagersChangeStays_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<QByteArrayList>("change");
    QTest::addColumn<bool>("emptyAfter");
    QTest::addColumn<QByteArray>("textAfter");

    const QByteArray text = kText.toUtf8();
    // As KeePassXC does: the clipboard no longer has an owner.
    QTest::newRow("cleared after the copy") << true << 400 << QByteArrayList{"clear"} << true << QByteArray();
    QTest::newRow("cleared while the capture waits") << false << 120 << QByteArrayList{"clear"} << true << QByteArray();
    // As a password manager that puts a blank text over its password does.
    QTest::newRow("emptied after the copy")
        << true << 400 << QByteArrayList{"offer", text, ""} << false << QByteArray();
    // As pass does: what the clipboard held before the password goes back.
    QTest::newRow("changed back after the copy")
        << true << 400 << QByteArrayList{"offer", text, "held before the password"} << false
        << QByteArray("held before the password");
}

// A password manager takes its password off the clipboard a while after the user copied it, and
// that may fall just after a capture. What the password manager did stays: the password does not
// come back.
void TestCopySelectedText::passwordManagersChangeStays()
{
    QFETCH(bool, selected);
    QFETCH(int, afterMs);
    QFETCH(QByteArrayList, change);
    QFETCH(bool, emptyAfter);
    QFETCH(QByteArray, textAfter);
    const Formats password{{kText, "hunter2-correct-horse"}, {kPasswordHint, "secret"}};

    if (selected)
        QVERIFY(m_client.select(QStringLiteral("the selected words")));
    else
        QVERIFY(m_client.showUnselected(QStringLiteral("text shown but nothing selected")));
    QVERIFY(m_other.later(0,
        QByteArrayList{
            "offer", kText.toUtf8(), password.value(kText), kPasswordHint.toUtf8(), password.value(kPasswordHint)}));
    QVERIFY(QTest::qWaitFor([&] { return seesFormats(password); }, 10000));
    QVERIFY(m_other.later(afterMs, change));

    const SelectedText captured = captureNow(m_turns);
    QCOMPARE(captured.origin, selected ? SelectedText::Origin::Copied : SelectedText::Origin::NothingCopied);
    QCOMPARE(captured.text, selected ? QStringLiteral("the selected words") : QString());

    QVERIFY(lateCopiesOver());
    QCOMPARE(m_client.clipboardFormats().isEmpty(), emptyAfter);
    QCOMPARE(m_client.clipboardData(kText), textAfter);
    QCOMPARE(m_client.clipboardData(kPasswordHint), QByteArray());
}

void TestCopySelectedText::restoresEveryFormat_data()
{
    QTest::addColumn<Formats>("before");
    QTest::addColumn<bool>("heldByOtherClient");

    const QByteArray png = pngImage();
    QTest::newRow("text, held here") << Formats{{kText, "plain words"}} << false;
    QTest::newRow("png image and text, held here") << Formats{{"image/png", png}, {kText, "a caption"}} << false;
    QTest::newRow("png image alone, held here") << Formats{{"image/png", png}} << false;
    QTest::newRow("rich text, held here")
        << Formats{{"text/html", "<p><b>bold</b> words</p>"}, {kText, "bold words"}} << false;
    QTest::newRow("private binary format, held here")
        << Formats{{"application/x-quillvane-test", QByteArray("\x00\x01\xff binary", 10)}} << false;
    QTest::newRow("png image, held by the other client") << Formats{{"image/png", png}} << true;
    QTest::newRow("rich text, held by the other client")
        << Formats{{"text/html", "<i>slanted</i>"}, {kText, "slanted"}} << true;
    // A password manager marks a password so that clipboard managers keep it out of their history.
    QTest::newRow("password marked secret, held by the other client")
        << Formats{{kText, "hunter2-correct-horse"}, {kPasswordHint, "secret"}} << true;
    QTest::newRow("password marked secret, held here")
        << Formats{{kText, "hunter2-correct-horse"}, {kPasswordHint, "secret"}} << false;
}

void TestCopySelectedText::restoresEveryFormat()
{
    QFETCH(Formats, before);
    QFETCH(bool, heldByOtherClient);

    QVERIFY(m_client.select(QStringLiteral("the selected words")));
    QVERIFY(heldByOtherClient ? offerFromOtherClient(before) : putOnClipboard(before));

    QCOMPARE(copiedText(m_turns), QStringLiteral("the selected words"));
    if (before.contains(kPasswordHint)) {
        // The marks go back first: a clipboard manager still reading the copy gets no text.
        QCOMPARE(m_client.clipboardData(kText), QByteArray());
        QCOMPARE(m_client.clipboardData(kPasswordHint), QByteArray("secret"));
        QTRY_VERIFY_WITH_TIMEOUT(m_client.clipboardFormats().contains(kText), 5000);
    }

    const QStringList seen = m_client.clipboardFormats();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(seen.contains(it.key()), qPrintable(it.key() + " missing from " + seen.join(' ')));
        QCOMPARE(m_client.clipboardData(it.key()), it.value());
    }
    if (!before.contains(kText))
        QCOMPARE(m_client.clipboardData(kText), QByteArray());
}

// A screenshot on the clipboard is tens of megabytes once decoded. The capture keeps the bytes
// the other application offers, fetching each format once; a decode would fetch the image again.
void TestCopySelectedText::foreignImageIsFetchedOnceNeverDecoded()
{
    const QByteArray png = pngImage();
    const Formats before{{"image/png", png}};
    QVERIFY(m_client.select(QStringLiteral("words beside a picture")));
    QVERIFY(m_client.offer(before));
    QVERIFY(QTest::qWaitFor([] { return clipboard()->mimeData()->hasFormat("image/png"); }, 10000));

    QCOMPARE(copiedText(m_turns), QStringLiteral("words beside a picture"));

    // Asked before anything reads the restored clipboard: the count is the capture's alone.
    QCOMPARE(m_client.fetchCount("image/png"), 1);
    QCOMPARE(m_client.clipboardData("image/png"), png);
}

void TestCopySelectedText::manyBigFormatsCostAboutTheLargest_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("neverFetched");

    // GTK offers a picture in every encoding gdk-pixbuf can write, each made on request.
    const QStringList encodings{"image/bmp", "image/x-bmp", "image/x-MS-bmp", "image/x-icon", "image/x-ico",
        "image/vnd.microsoft.icon", "application/ico", "image/ico", "text/ico", "image/jpeg", "image/tiff"};
    QTest::newRow("one picture in twelve encodings")
        << QStringList(encodings + QStringList{"image/png"}) << QStringList{"image/png"} << encodings;
    QTest::newRow("one picture in eleven encodings, none of them PNG")
        << encodings << QStringList{"image/bmp"} << QStringList(encodings.mid(1));
    QStringList distinct;
    for (int i = 1; i <= 12; ++i)
        distinct << QStringLiteral("application/x-quillvane-%1").arg(i, 2, 10, QLatin1Char('0'));
    // Each one is fetched to learn its size, up to 128 MiB fetched in all.
    QTest::newRow("twelve formats of their own") << distinct << distinct.mid(0, 1) << distinct.mid(7);
}

// Each format is 20 MB, beside a caption as text: what the snapshot holds, and what the clipboard
// offers again, is about one of them, with its bytes.
void TestCopySelectedText::manyBigFormatsCostAboutTheLargest()
{
    QFETCH(QStringList, offered);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, neverFetched);
    constexpr qsizetype kCaptionBytes = 100;
    constexpr quint32 kCaptionSeed = 1000;

    QList<SelectionClientProcess::Generated> formats{{kText, kCaptionBytes, kCaptionSeed}};
    for (const QString &format : offered)
        formats.append({format, kBigFormatBytes, quint32(formats.size())});
    QVERIFY(m_client.select(QStringLiteral("words beside a big clipboard")));
    QVERIFY(m_client.offerGenerated(formats));
    // Only the formats are looked at: fetching the data would count as the capture's.
    QVERIFY(QTest::qWaitFor([&] { return clipboard()->mimeData()->hasFormat(offered.last()); }, 10000));
    const qint64 before = residentKiB();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QRegularExpression::escape(offered.value(1))));

    QCOMPARE(copiedText(m_turns), QStringLiteral("words beside a big clipboard"));

    // AddressSanitizer keeps freed memory in quarantine: there the resident size says nothing of
    // what the snapshot holds, and the formats below are the check.
    if (!kUnderAddressSanitizer) {
        const qint64 grownKiB = residentKiB() - before;
        QVERIFY2(grownKiB * 1024 < kBigFormatBytes * 5 / 4,
            qPrintable(QStringLiteral("the capture holds %1 KiB more").arg(grownKiB)));
    }
    for (const QString &format : neverFetched)
        QVERIFY2(m_client.fetchCount(format) == 0, qPrintable(format));
    const QStringList seen = m_client.clipboardFormats();
    for (int i = 0; i < offered.size(); ++i) {
        const QString &format = offered.at(i);
        QVERIFY2(seen.contains(format) == kept.contains(format), qPrintable(format + " in " + seen.join(' ')));
        if (kept.contains(format))
            QCOMPARE(m_client.clipboardDigest(format), digestOf(generatedContent(kBigFormatBytes, quint32(i + 1))));
    }
    QCOMPARE(m_client.clipboardDigest(kText), digestOf(generatedContent(kCaptionBytes, kCaptionSeed)));
}

// Targets of the selection protocol are no content: DELETE, for one, asks the owner to delete its
// selection. The capture never asks for them, and what it puts back offers none of them.
void TestCopySelectedText::selectionProtocolTargetsStayBehind()
{
    const Formats before{{kText, "kept"}, {kPasswordHint, "secret"}, {"DELETE", ""}, {"INSERT_SELECTION", "x"},
        {"HOST_NAME", "elsewhere"}};
    QVERIFY(m_client.select(QStringLiteral("copied beside protocol targets")));
    QVERIFY(m_client.offer(before));
    QVERIFY(QTest::qWaitFor([] { return clipboard()->mimeData()->hasFormat("DELETE"); }, 10000));

    QCOMPARE(copiedText(m_turns), QStringLiteral("copied beside protocol targets"));
    QTRY_VERIFY_WITH_TIMEOUT(m_client.clipboardFormats().contains(kText), 5000);

    const QStringList protocolTargets{"DELETE", "INSERT_SELECTION", "HOST_NAME"};
    for (const QString &target : protocolTargets)
        QCOMPARE(m_client.fetchCount(target), 0);
    const QStringList seen = m_client.clipboardFormats();
    for (const QString &target : protocolTargets)
        QVERIFY2(!seen.contains(target), qPrintable(seen.join(' ')));
    QCOMPARE(m_client.clipboardData(kText), QByteArray("kept"));
    QCOMPARE(m_client.clipboardData(kPasswordHint), QByteArray("secret"));
}

void TestCopySelectedText::consecutiveCallsEachCaptureTheirOwnSelection()
{
    struct Step
    {
        QString selection; // empty: the client keeps the one it has
        QByteArray clipboardBefore; // empty: the clipboard stays as the previous call left it
    };
    // After the first call this process owns the clipboard it restored, which is where a capture
    // that does not watch the clipboard change reads back its own stale text.
    const QList<Step> steps{
        {QStringLiteral("first selection"), "saved first"},
        {QStringLiteral("second selection"), {}},
        {{}, {}},
        {QStringLiteral("third selection"), "saved second"},
        {QStringLiteral("fourth selection"), {}},
    };

    QString selection;
    QByteArray saved;
    for (const Step &step : steps) {
        if (!step.selection.isEmpty()) {
            selection = step.selection;
            QVERIFY(m_client.select(selection));
        }
        if (!step.clipboardBefore.isEmpty()) {
            saved = step.clipboardBefore;
            QVERIFY(putOnClipboard({{kText, saved}}));
        }
        QCOMPARE(copiedText(m_turns), selection);
        QCOMPARE(m_client.clipboardData(kText), saved);
    }
}

void TestCopySelectedText::emptyClipboardStaysEmpty()
{
    QVERIFY(m_client.clipboardFormats().isEmpty());
    QVERIFY(m_client.select(QStringLiteral("copied from an empty start")));

    QCOMPARE(copiedText(m_turns), QStringLiteral("copied from an empty start"));
    QCOMPARE(m_client.clipboardFormats(), QStringList());
    QVERIFY(clipboard()->mimeData()->formats().isEmpty());
}

QTEST_MAIN(TestCopySelectedText)
#include "tst_copyselectedtext.moc"
