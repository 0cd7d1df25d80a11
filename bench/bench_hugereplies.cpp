// SPDX-License-Identifier: MIT
// Peak memory of the service client while the service sends 64 MiB, as a streamed answer and
// as the body of an error status. The client shows at most 4 MiB of an answer and keeps at most
// 64 KiB of a body it does not show, so neither may raise the peak by much. The local service
// runs in this process but writes only as fast as the client reads. Exits with status 1 when a
// reply raises the peak resident memory by more than 32 MiB.
#include "api/QuillvaneApi.h"

#include "LocalAssistantService.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTextStream>

namespace {

constexpr qint64 kAllowedPeakGrowthKiB = 32 * 1024;

qint64 peakResidentKiB()
{
    return ProcessMemory::peakResidentKiB(QCoreApplication::applicationPid());
}

// Linux starts the peak anew from the present resident size when "5" is written here.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << message << "\n";
}

QString request(QNetworkAccessManager &network, const QString &token)
{
    QuillvaneApi api(network);
    QString outcome;
    QObject::connect(&api, &QuillvaneApi::errorResponse, &api, [&outcome](const QString &e) { outcome = e; });
    QObject::connect(&api, &QuillvaneApi::streamingResponseFinished, &api,
        [&outcome](const QString &) { outcome = QStringLiteral("answer finished"); });
    api.runApiCall(QStringLiteral("Hi"), token);
    if (!QTest::qWaitFor([&outcome] { return !outcome.isEmpty(); }, 120000))
        return QStringLiteral("no outcome within two minutes");
    return outcome;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    QTextStream out(stdout);
    LocalAssistantService service;
    if (!service.start()) {
        out << service.errorString() << "\n";
        return 1;
    }
    qputenv("QUILLVANE_CA_CERTIFICATES", service.certificatePath().toLocal8Bit());
    qputenv("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain().toUtf8());
    QNetworkAccessManager network;
    // Once, so the connection set-up of the first request counts for neither.
    request(network, service.token());

    bool allWithin = true;
    const struct
    {
        LocalAssistantService::Mode mode;
        const char *name;
    } replies[] = {
        {LocalAssistantService::Mode::HugeAnswer, "64 MiB answer"},
        {LocalAssistantService::Mode::HugeErrorText, "64 MiB error body"},
    };
    for (const auto &reply : replies) {
        service.setMode(reply.mode);
        resetPeak();
        const qint64 before = peakResidentKiB();
        const QString outcome = request(network, service.token());
        const qint64 growth = peakResidentKiB() - before;
        allWithin = allWithin && growth <= kAllowedPeakGrowthKiB;
        out << reply.name << ": peak resident memory +" << growth << " KiB; the client said \"" << outcome << "\"\n";
        out.flush();
    }
    out << (allWithin ? "no reply raised the peak by more than 32 MiB\n"
                      : "some reply raised the peak by more than 32 MiB\n");
    return allWithin ? 0 : 1;
}
