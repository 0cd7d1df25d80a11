// SPDX-License-Identifier: MIT
// What a big clipboard costs a prompt key, on a real X server: another X client holds a selected
// text and the keyboard focus, and the clipboard holds either a few words, a 10 MB PNG that
// client offers, or twelve formats of 20 MB each (one picture in GTK's twelve encodings, or twelve
// formats of their own). The plugin, wired to its windows, captures the selection and sends it to
// the local service. Prints one JSON line: the release-to-request times (medians) with each
// clipboard, and the resident memory the plugin holds afterwards against the bytes the clipboard
// offered.
// Usage: bench_clipboard [presses per clipboard, default 3]    (QT_QPA_PLATFORM=xcb, on Xvfb)
#include "BenchProgram.h"
#include "PressProbe.h"
#include "SelectionClientProcess.h"
#include "ServiceThread.h"
#include "WiredPlugin.h"

#include "plugin/QuillvanePlugin.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

const QString kToken = QStringLiteral("bench-token");
const QString kContext = QStringLiteral("K1");
const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kSelection = QStringLiteral("The selected words of the application in front.");
constexpr qsizetype kPictureBytes = 10 * 1000 * 1000;
constexpr qsizetype kFormatBytes = 20 * 1000 * 1000;

// Twelve formats of kFormatBytes each.
QList<SelectionClientProcess::Generated> manyFormats(bool encodingsOfOnePicture)
{
    const QStringList encodings{"image/png", "image/bmp", "image/x-bmp", "image/x-MS-bmp", "image/x-icon",
        "image/x-ico", "image/vnd.microsoft.icon", "application/ico", "image/ico", "text/ico", "image/jpeg",
        "image/tiff"};
    QList<SelectionClientProcess::Generated> formats;
    for (int i = 0; i < encodings.size(); ++i) {
        const QString format
            = encodingsOfOnePicture ? encodings.at(i) : QStringLiteral("application/x-bench-%1").arg(i + 1);
        formats.append({format, kFormatBytes, quint32(i + 1)});
    }
    return formats;
}

long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    return QRegularExpression(QStringLiteral(R"(VmRSS:\s+(\d+))"))
        .match(QString::fromLatin1(status.readAll()))
        .captured(1)
        .toLong();
}

// Noise does not compress: a picture of about kPictureBytes as PNG, as a screenshot of a photo is.
QString writePicture(const QTemporaryDir &dir)
{
    const int side = int(std::sqrt(double(kPictureBytes) / 3.0));
    QImage image(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        QRandomGenerator::global()->fillRange(line, image.bytesPerLine() / 4);
    }
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    return image.save(path, "PNG", 0) ? path : QString();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

int fail(const char *what)
{
    std::fprintf(stderr, "bench_clipboard: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto app = BenchProgram::quietApplication(argc, argv);
    const int presses = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail("needs an X server (QT_QPA_PLATFORM=xcb, DISPLAY)");

    QTemporaryDir scratch;
    const QString picture = writePicture(scratch);
    const qint64 pictureBytes = QFile(picture).size();
    if (picture.isEmpty())
        return fail("could not write the picture");

    ServiceThread service([](LocalAssistantService &s) {
        s.setToken(kToken);
        s.setPauseMs(0);
        s.setKeepAlive(true);
    });
    if (!service.started())
        return fail("the local service did not start");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(service.certificatePath()));
    QSslConfiguration::setDefaultConfiguration(tls);
    qputenv("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain().toUtf8());

    SelectionClientProcess editor;
    if (!editor.start())
        return fail("the selection client did not get the focus");

    WiredPlugin wired(kToken, kContext, kPromptAction);
    QuillvanePlugin &plugin = wired.plugin();
    PressProbe probe(plugin);

    // Each press starts from the other client's clipboard and selection, with the focus on it.
    // The client answers only while it has the focus, which the last window may have taken, and
    // which X gives back to an older client only at a request made with the current time.
    enum class Clipboard { Text, Picture, Encodings, OwnFormats };
    auto offer = [&](Clipboard clipboard) {
        switch (clipboard) {
        case Clipboard::Text:
            return editor.offer({{"text/plain", "words copied a while ago"}});
        case Clipboard::Picture:
            return editor.offerFiles({{"image/png", picture}});
        case Clipboard::Encodings:
        case Clipboard::OwnFormats:
            return editor.offerGenerated(manyFormats(clipboard == Clipboard::Encodings));
        }
        return false;
    };
    auto pressWith = [&](Clipboard clipboard, double &requestMs) {
        QProcess::execute(
            QStringLiteral("xdotool"), {"search", "--name", "^Selection client$", "windowfocus", "--sync"});
        if (!editor.select(kSelection))
            return false;
        if (!offer(clipboard))
            return false;
        PressProbe::Times times;
        if (!probe.press(kContext, kPromptAction, -1, service, times))
            return false;
        requestMs = times.request;
        return true;
    };

    double ignored = 0;
    if (!pressWith(Clipboard::Text, ignored))
        return fail("the first press got no answer");
    QList<double> withText, withPicture, withEncodings, withOwnFormats;
    auto pressSeveral = [&](Clipboard clipboard, QList<double> &times) {
        for (int i = 0; i < presses; ++i) {
            double ms = 0;
            if (!pressWith(clipboard, ms))
                return false;
            times << ms;
        }
        QTest::qWait(1000);
        return true;
    };
    if (!pressSeveral(Clipboard::Text, withText))
        return fail("a press with text got no answer");
    const long before = residentKib();
    if (!pressSeveral(Clipboard::Picture, withPicture))
        return fail("a press with the picture got no answer");
    const long afterPicture = residentKib();
    if (!pressSeveral(Clipboard::Encodings, withEncodings))
        return fail("a press with a picture in twelve encodings got no answer");
    const long afterEncodings = residentKib();
    if (!pressSeveral(Clipboard::OwnFormats, withOwnFormats))
        return fail("a press with twelve formats of their own got no answer");
    const long afterOwnFormats = residentKib();

    const QJsonObject result{{"tool", "bench_clipboard/2"}, {"text_request_ms", median(withText)},
        {"png_request_ms", median(withPicture)}, {"png_bytes", pictureBytes},
        {"held_after_png_kib", qlonglong(afterPicture - before)}, {"rss_before_kib", qlonglong(before)},
        {"format_bytes", kFormatBytes}, {"formats", 12}, {"encodings_request_ms", median(withEncodings)},
        {"held_after_encodings_kib", qlonglong(afterEncodings - before)},
        {"own_formats_request_ms", median(withOwnFormats)},
        {"held_after_own_formats_kib", qlonglong(afterOwnFormats - before)}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
