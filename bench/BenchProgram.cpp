// SPDX-License-Identifier: MIT
#include "BenchProgram.h"

#include "app/MemoryRelease.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace BenchProgram {

std::unique_ptr<QApplication> quietApplication(int &argc, char **argv)
{
    releaseLargeBlocksToSystem();
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return app;
}

bool startLocalService(QProcess &service, const QString &program, const QString &token)
{
    service.setStandardErrorFile(QProcess::nullDevice());
    service.start(program, {QStringLiteral("--token"), token, QStringLiteral("--pause-ms"), QStringLiteral("0")});
    if (!service.waitForStarted() || !QTest::qWaitFor([&] { return service.canReadLine(); }, 60000))
        return false;
    const QRegularExpressionMatch ready = QRegularExpression(QStringLiteral(R"(^READY port=(\d+) ca=(.+)$)"))
                                              .match(QString::fromUtf8(service.readLine()).trimmed());
    if (!ready.hasMatch())
        return false;
    qputenv("QUILLVANE_SERVICE_DOMAIN", "127.0.0.1:" + ready.captured(1).toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", ready.captured(2).toUtf8());
    return true;
}

} // namespace BenchProgram
