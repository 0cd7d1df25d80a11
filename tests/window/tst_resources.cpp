// SPDX-License-Identifier: MIT
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

namespace {

// What the busy animation's file says about itself, read from its blocks.
struct GifLayout
{
    // Set only when the walk reaches the trailer block, so a file that is cut short or holds an
    // unknown block leaves it false even though other fields may be filled.
    bool valid = false;
    QSize screen;
    // Counted in colours, not bytes; stays 0 when the header announces no global table.
    int globalPaletteSize = 0;
    bool anyLocalPalette = false;
    // -1 means no loop block was found, which differs from a stored 0, the file's way of saying
    // endless.
    int loopCount = -1;
    // In hundredths of a second. This list and the three below grow together, one entry per image
    // block, so the same index means the same frame; -1 marks a frame with no control block before
    // it.
    QList<int> delays;
    QList<int> disposals;
    QList<int> transparentIndexes; // -1 where a frame has no transparency
    QList<QRect> frames;
};

// GIF stores numbers low byte first: bytes C8 00 give 200. The casts to quint8 stop a byte of 0x80
// or more from being sign-extended. The caller makes sure that at + 1 lies inside the data.
quint16 word(const QByteArray &data, qsizetype at)
{
    return quint8(data.at(at)) | quint16(quint8(data.at(at + 1)) << 8);
}

// Skips a chain of data sub-blocks; returns the position after the terminator or -1.
qsizetype skipSubBlocks(const QByteArray &data, qsizetype at)
{
    while (at < data.size()) {
        const int length = quint8(data.at(at));
        if (length == 0)
            return at + 1;
        // The length byte does not count itself: a length of 4 moves the position on by 5, to the
        // next length byte.
        at += length + 1;
    }
    return -1;
}

GifLayout readGif(const QByteArray &data)
{
    GifLayout gif;
    // 13 bytes are the 6-byte signature plus the 7-byte screen descriptor. Empty data from a
    // failed read also ends here, with valid still false.
    if (data.size() < 13 || !data.startsWith("GIF89a"))
        return gif;
    gif.screen = QSize(word(data, 6), word(data, 8));
    const quint8 screenFlags = quint8(data.at(10));
    qsizetype at = 13;
    if (screenFlags & 0x80) {
        // The low three bits hold the exponent less one: 7 gives 1 << 8 = 256 colours, or 768
        // bytes at three per colour, so the first block then starts at 781.
        gif.globalPaletteSize = 1 << ((screenFlags & 7) + 1);
        at += 3 * gif.globalPaletteSize;
    }
    // A control block comes before the image it describes, so its values wait here until that
    // image is met.
    int pendingDelay = -1, pendingDisposal = -1, pendingTransparent = -1;
    // The test for at >= 0 ends the walk when skipSubBlocks ran off the data and returned -1.
    while (at >= 0 && at < data.size()) {
        const quint8 block = quint8(data.at(at));
        if (block == 0x3B) {
            gif.valid = true;
            break;
        }
        if (block == 0x21 && at + 2 < data.size()) {
            const quint8 label = quint8(data.at(at + 1));
            if (label == 0xF9 && at + 7 < data.size()) {
                const quint8 flags = quint8(data.at(at + 3));
                // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: flags of 0x09
                // give disposal 2 with a transparent index.
                pendingDisposal = (flags >> 2) & 7;
                pendingDelay = word(data, at + 4);
                pendingTransparent = (flags & 1) ? quint8(data.at(at + 6)) : -1;
            } else if (label == 0xFF && data.mid(at + 3, 11) == "NETSCAPE2.0") {
                gif.loopCount = word(data, at + 16);
            }
            // Position at + 2 is the first length byte whatever the label, so extensions that are
            // not decoded here are stepped over as well.
            at = skipSubBlocks(data, at + 2);
        } else if (block == 0x2C && at + 10 < data.size()) {
            gif.frames.append(QRect(word(data, at + 1), word(data, at + 3), word(data, at + 5), word(data, at + 7)));
            const quint8 flags = quint8(data.at(at + 9));
            at += 10;
            // A local palette lies between the 10-byte image descriptor and the LZW code size, so
            // it must be skipped before the image data.
            if (flags & 0x80) {
                gif.anyLocalPalette = true;
                at += 3 * (1 << ((flags & 7) + 1));
            }
            gif.delays.append(pendingDelay);
            gif.disposals.append(pendingDisposal);
            gif.transparentIndexes.append(pendingTransparent);
            // Without this reset, a later frame lacking its own control block would inherit these
            // values.
            pendingDelay = pendingDisposal = pendingTransparent = -1;
            at = skipSubBlocks(data, at + 1); // after the LZW code size
        } else {
            break;
        }
    }
    return gif;
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestResources final : public QObject
{
    Q_OBJECT

private slots:
    void bundleHoldsExactlyFourFiles();
    void styleSheetIsTheDarkTheme();
    // Qt Test pairs this with the slot of the same name less the suffix, and runs that slot once
    // per row.
    void picturesHaveTheirSizes_data();
    void picturesHaveTheirSizes();
    void loaderGifStructure();
    void loaderPlaysThirtyFramesAndLoops();
};

void TestResources::bundleHoldsExactlyFourFiles()
{
    QStringList found;
    QDirIterator it(
        QStringLiteral(":/resources"), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    // The iterator promises no order, so both lists are compared sorted. Directories are listed
    // too, so even an empty extra folder would fail the test.
    found.sort();
    const QStringList expected{
        QStringLiteral(":/resources/clipboard.png"),
        QStringLiteral(":/resources/loader.gif"),
        QStringLiteral(":/resources/quillvane-logo.png"),
        QStringLiteral(":/resources/style.qss"),
    };
    QCOMPARE(found, expected);

    // The sheet names icons under :/qss_icons/; none of them ships.
    QVERIFY(!QFileInfo::exists(QStringLiteral(":/qss_icons")));
    QVERIFY(!QFileInfo::exists(QStringLiteral(":/qss_icons/dark/rc/arrow_down.png")));
}

void TestResources::styleSheetIsTheDarkTheme()
{
    const QByteArray bytes = readResource(QStringLiteral(":/resources/style.qss"));
    QVERIFY(!bytes.isEmpty());
    const QString sheet = QString::fromUtf8(bytes);
    QVERIFY(sheet.contains(QLatin1String("Created by the qtsass compiler v0.3.0")));
    QVERIFY(sheet.contains(QLatin1String(":/qss_icons/dark/rc/")));

    // The leading line break and the trailing brace pin the selector: "QPushButton" matches
    // neither "QPushButton:hover {" nor a rule where it follows another selector on the line. A
    // missing rule gives an empty string, which fails the contains checks.
    const auto rule = [&sheet](const QString &selector) {
        const qsizetype start = sheet.indexOf(QLatin1Char('\n') + selector + QLatin1String(" {"));
        const qsizetype end = sheet.indexOf(QLatin1Char('}'), start);
        return start < 0 ? QString() : sheet.mid(start, end - start).simplified();
    };
    const QString button = rule(QStringLiteral("QPushButton"));
    QVERIFY(button.contains(QLatin1String("background-color: #455364;")));
    QVERIFY(button.contains(QLatin1String("font-size: 16px;")));
    QVERIFY(rule(QStringLiteral("QPushButton:hover")).contains(QLatin1String("#54687A")));
    QVERIFY(rule(QStringLiteral("QPushButton:pressed")).contains(QLatin1String("#60798B")));
    const QString widget = rule(QStringLiteral("QWidget"));
    QVERIFY(widget.contains(QLatin1String("background-color: #19232D;")));
    QVERIFY(widget.contains(QLatin1String("color: #E0E1E3;")));
    QVERIFY(rule(QStringLiteral("QPlainTextEdit:focus")).contains(QLatin1String("#1A72BB")));
}

void TestResources::picturesHaveTheirSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << QStringLiteral(":/resources/quillvane-logo.png") << QByteArray("png") << QSize(72, 72);
    QTest::newRow("copy icon") << QStringLiteral(":/resources/clipboard.png") << QByteArray("png") << QSize(20, 20);
    QTest::newRow("loader") << QStringLiteral(":/resources/loader.gif") << QByteArray("gif") << QSize(200, 200);
}

void TestResources::picturesHaveTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QVERIFY(image.hasAlphaChannel());
    // Transparent around the drawing, drawn in the middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    bool drawn = false;
    // Walks down the middle column until it meets a fully opaque pixel.
    for (int y = 0; y < size.height() && !drawn; ++y)
        drawn = qAlpha(image.pixel(size.width() / 2, y)) == 255;
    QVERIFY(drawn);
    if (format == "png") {
        // PNG colour type 6: 8-bit RGBA.
        const QByteArray bytes = readResource(path);
        // Offset 24 follows the 8-byte signature, the 8-byte chunk header and 4 bytes each for
        // width and height.
        QCOMPARE(quint8(bytes.at(24)), quint8(8));
        QCOMPARE(quint8(bytes.at(25)), quint8(6));
    }
}

void TestResources::loaderGifStructure()
{
    const GifLayout gif = readGif(readResource(QStringLiteral(":/resources/loader.gif")));
    QVERIFY(gif.valid);
    QCOMPARE(gif.screen, QSize(200, 200));
    QCOMPARE(gif.globalPaletteSize, 256);
    QVERIFY(!gif.anyLocalPalette);
    QCOMPARE(gif.loopCount, 0);
    QCOMPARE(gif.frames.size(), 30);
    QList<int> expectedDelays;
    for (int i = 0; i < 10; ++i)
        expectedDelays << 3 << 4 << 3;
    QCOMPARE(gif.delays, expectedDelays);
    // Disposal 2 clears a frame's area before the next one; as each frame covers the whole screen,
    // none shows through another.
    QCOMPARE(gif.disposals, QList<int>(30, 2));
    QCOMPARE(gif.transparentIndexes, QList<int>(30, 0));
    QCOMPARE(gif.frames, QList<QRect>(30, QRect(0, 0, 200, 200)));

    // The drawing fills the central part only.
    QImage first(QStringLiteral(":/resources/loader.gif"));
    QVERIFY(!first.isNull());
    // Starts null, so the first visible pixel becomes the whole rectangle and later ones stretch
    // it into a bounding box.
    QRect drawn;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if (qAlpha(first.pixel(x, y)) > 0)
                drawn |= QRect(x, y, 1, 1);
    QVERIFY2(drawn.width() <= 140 && drawn.height() <= 140 && drawn.width() >= 130 && drawn.height() >= 130,
        qPrintable(QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height())));
    QVERIFY(QRect(25, 25, 150, 150).contains(drawn));
}

void TestResources::loaderPlaysThirtyFramesAndLoops()
{
    QImageReader reader(QStringLiteral(":/resources/loader.gif"));
    QCOMPARE(reader.imageCount(), 30);
    QCOMPARE(reader.loopCount(), -1); // endless
    int cycle = 0;
    for (int i = 0; i < 30; ++i) {
        QVERIFY(!reader.read().isNull());
        // Qt reports milliseconds, so the stored delays 3, 4, 3 become 30, 40, 30; ten such groups
        // make the 1000 checked below.
        QCOMPARE(reader.nextImageDelay(), i % 3 == 1 ? 40 : 30);
        cycle += reader.nextImageDelay();
    }
    QCOMPARE(cycle, 1000);

    QMovie movie(QStringLiteral(":/resources/loader.gif"));
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 30);
    QList<int> seen;
    // Connected before start(), so that the first frame is recorded too.
    connect(&movie, &QMovie::frameChanged, this, [&seen](int frame) { seen.append(frame); });
    movie.start();
    // Past the last frame it starts over at the first without stopping.
    QVERIFY(QTest::qWaitFor([&seen] { return seen.size() > 31; }, 20000));
    QCOMPARE(movie.state(), QMovie::Running);
    // The wait ended with at least 32 entries, so index 31 exists; entries 30 and 31 must be
    // frames 0 and 1 of the second pass.
    for (int i = 0; i < 32; ++i)
        QCOMPARE(seen.at(i), i % 30);
    movie.stop();
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
