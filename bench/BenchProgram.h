// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QApplication;
class QProcess;

// What every benchmark of the plugin wired to its windows starts with.
namespace BenchProgram {

// The application as the program sets it up (the allocator's setting before anything else), with
// Qt's messages silenced so that only the benchmark's own lines reach the output.
std::unique_ptr<QApplication> quietApplication(int &argc, char **argv);

// Starts the local service (program) as a process of its own, so that what it keeps is not
// counted here, accepting token and answering at once; points the plugin at it. False when it
// did not say it was ready.
bool startLocalService(QProcess &service, const QString &program, const QString &token);

} // namespace BenchProgram
