// SPDX-License-Identifier: MIT
#include "BenchProgram.h"

#include "app/MemoryRelease.h"

#include <QApplication>

namespace BenchProgram {

std::unique_ptr<QApplication> quietApplication(int &argc, char **argv)
{
    releaseLargeBlocksToSystem();
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return app;
}

} // namespace BenchProgram
