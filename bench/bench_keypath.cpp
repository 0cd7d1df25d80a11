// SPDX-License-Identifier: MIT
// The road of a prompt key, in the plugin as the program wires it to its windows (offscreen),
// against the local service on a thread of its own, and timed on the monotonic clock from the
// key's release: the window shown (the first of the process, and later ones, released alone and
// pressed 100 ms before), the request's first bytes at the service, the answer's first bytes in
// the window; a long answer streamed in 4 KiB pieces, in lines and on one line; and a service whose TLS handshake takes
// 100 ms, reached with and without the key's press 100 ms before its release. Prints one JSON
// line of medians.
// Usage: bench_keypath [later presses, default 10]
#include "BenchProgram.h"
#include "PressProbe.h"
#include "ServiceThread.h"
#include "WiredPlugin.h"

#include "plugin/QuillvanePlugin.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kToken = QStringLiteral("bench-token");
const QString kContext = QStringLiteral("K1");
const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
constexpr int kHandshakeDelayMs = 100;
constexpr int kHoldMs = 100;

double median(QList<double> values)
{
    values.removeIf([](double value) { return value < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

double rounded(double value)
{
    return value < 0 ? -1 : qRound(value * 100) / 100.0;
}

bool fail(const char *what)
{
    std::fprintf(stderr, "bench_keypath: %s\n", what);
    return false;
}

// Trusted as a public service's certificate is: through Qt's default configuration, which is
// where the system's roots are. QUILLVANE_CA_CERTIFICATES, the road for a corporate proxy,
// would add the parsing of every system root to the first request.
bool trustBoth(const ServiceThread &a, const ServiceThread &b)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    for (const QString &path : {a.certificatePath(), b.certificatePath()}) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path);
        if (certificates.isEmpty())
            return false;
        configuration.addCaCertificates(certificates);
    }
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

void pointAt(const ServiceThread &service)
{
    qputenv("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain().toUtf8());
}

// Presses count times; each press's times go to collect.
bool pressRepeatedly(PressProbe &probe, const ServiceThread &service, int count, int holdMs,
    const std::function<void(const PressProbe::Times &)> &collect)
{
    for (int i = 0; i < count; ++i) {
        PressProbe::Times times;
        if (!probe.press(kContext, kPromptAction, holdMs, service, times))
            return fail("a press got no answer");
        collect(times);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto app = BenchProgram::quietApplication(argc, argv);
    const int laterPresses = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;

    // A service as services are: it keeps a connection open for the next request.
    ServiceThread near([](LocalAssistantService &service) {
        service.setToken(kToken);
        service.setPauseMs(0);
        service.setKeepAlive(true);
    });
    // A distant one: each TLS handshake takes 100 ms, and every reply ends its connection, so
    // every press meets a cold connection unless the press itself warmed one.
    ServiceThread distant([](LocalAssistantService &service) {
        service.setToken(kToken);
        service.setPauseMs(0);
        service.setHandshakeDelay(kHandshakeDelayMs);
    });
    if (!near.started() || !distant.started() || !trustBoth(near, distant))
        return fail("the local services did not start") ? 0 : 1;
    qunsetenv("QUILLVANE_CA_CERTIFICATES");
    pointAt(near);

    WiredPlugin wired(kToken, kContext, kPromptAction);
    QuillvanePlugin &plugin = wired.plugin();
    PressProbe probe(plugin);

    QJsonObject result{{"tool", "bench_keypath/1"}};
    PressProbe::Times first;
    if (!probe.press(kContext, kPromptAction, -1, near, first))
        return 1;
    result.insert("first_captured_ms", rounded(first.captured));
    result.insert("first_shown_ms", rounded(first.shown));
    result.insert("first_request_ms", rounded(first.request));
    result.insert("first_byte_ms", rounded(first.firstByte));

    // Released without a press before (a key event the host sent alone), then as a hand presses:
    // down, a tenth of a second, up.
    for (const int holdMs : {-1, kHoldMs}) {
        QList<double> shown, request, firstByte, captured;
        if (!pressRepeatedly(probe, near, laterPresses, holdMs, [&](const PressProbe::Times &times) {
                shown << times.shown;
                request << times.request;
                firstByte << times.firstByte;
                captured << times.captured;
            }))
            return 1;
        const QString kind = holdMs < 0 ? QStringLiteral("later") : QStringLiteral("held");
        result.insert(kind + QStringLiteral("_captured_ms"), rounded(median(captured)));
        result.insert(kind + QStringLiteral("_shown_ms"), rounded(median(shown)));
        result.insert(kind + QStringLiteral("_request_ms"), rounded(median(request)));
        result.insert(kind + QStringLiteral("_byte_ms"), rounded(median(firstByte)));
    }

    // The time from the answer's first bytes to its end, for 1 and 2 MiB in 4 KiB pieces, in lines
    // and on one line without a break.
    using Shape = LocalAssistantService::BulkShape;
    for (const Shape shape : {Shape::Lines, Shape::OneLine}) {
        for (const int mib : {1, 2}) {
            near.run([mib, shape](LocalAssistantService &service) {
                service.setAnswerBytes(qsizetype(mib) * 1024 * 1024);
                service.setBulkShape(shape);
            });
            QList<double> streaming;
            if (!pressRepeatedly(probe, near, 3, -1,
                    [&](const PressProbe::Times &times) { streaming << times.finished - times.firstByte; }))
                return 1;
            const QString key
                = shape == Shape::Lines ? QStringLiteral("stream_%1mib_ms") : QStringLiteral("stream_%1mib_oneline_ms");
            result.insert(key.arg(mib), rounded(median(streaming)));
        }
    }
    near.run([](LocalAssistantService &service) {
        service.setAnswerBytes(0);
        service.setBulkShape(LocalAssistantService::BulkShape::Lines);
    });

    pointAt(distant);
    for (const bool warm : {false, true}) {
        QList<double> bytes, captures;
        if (!pressRepeatedly(probe, distant, 5, warm ? kHoldMs : -1, [&](const PressProbe::Times &times) {
                bytes << times.firstByte;
                captures << times.captured;
            }))
            return 1;
        const QString kind = warm ? QStringLiteral("warm") : QStringLiteral("cold");
        result.insert(kind + QStringLiteral("_byte_ms"), rounded(median(bytes)));
        result.insert(kind + QStringLiteral("_captured_ms"), rounded(median(captures)));
    }

    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
