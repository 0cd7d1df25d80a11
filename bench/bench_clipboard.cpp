// SPDX-License-Identifier: MIT
// What a big clipboard costs a prompt key, on a real X server: another X client holds a selected
// text and the keyboard focus, and the clipboard holds either a few words or a 10 MB PNG that
// client offers. The plugin, wired to its windows, captures the selection and sends it to the
// local service. Prints one JSON line: the release-to-request times (medians) with each clipboard,
// and the resident memory the plugin holds afterwards against the bytes the clipboard offered.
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
    auto pressWith = [&](bool withPicture, double &requestMs) {
        QProcess::execute(
            QStringLiteral("xdotool"), {"search", "--name", "^Selection client$", "windowfocus", "--sync"});
        if (!editor.select(kSelection))
            return false;
        const bool offered = withPicture ? editor.offerFiles({{"image/png", picture}})
                                         : editor.offer({{"text/plain", "words copied a while ago"}});
        if (!offered)
            return false;
        PressProbe::Times times;
        if (!probe.press(kContext, kPromptAction, -1, service, times))
            return false;
        requestMs = times.request;
        return true;
    };

    double ignored = 0;
    if (!pressWith(false, ignored))
        return fail("the first press got no answer");
    QList<double> withText, withPicture;
    for (int i = 0; i < presses; ++i) {
        double ms = 0;
        if (!pressWith(false, ms))
            return fail("a press with text got no answer");
        withText << ms;
    }
    QTest::qWait(500);
    const long before = residentKib();
    for (int i = 0; i < presses; ++i) {
        double ms = 0;
        if (!pressWith(true, ms))
            return fail("a press with the picture got no answer");
        withPicture << ms;
    }
    QTest::qWait(1000);
    const long after = residentKib();

    const QJsonObject result{{"tool", "bench_clipboard/1"}, {"text_request_ms", median(withText)},
        {"png_request_ms", median(withPicture)}, {"png_bytes", pictureBytes},
        {"held_after_png_kib", qlonglong(after - before)}, {"rss_before_kib", qlonglong(before)}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
