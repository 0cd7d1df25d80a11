// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QApplication;

// What every benchmark of the plugin wired to its windows starts with.
namespace BenchProgram {

// The application as the program sets it up (the allocator's setting before anything else), with
// Qt's messages silenced so that only the benchmark's own lines reach the output.
std::unique_ptr<QApplication> quietApplication(int &argc, char **argv);

} // namespace BenchProgram
