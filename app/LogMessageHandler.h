// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

// Fixes the folder of "quillvane.log" for the rest of the run. Called once, before the
// handler is installed, with the folder that start-up created.
void setLogFolder(const QString &folder);

// The log file never grows past this many bytes: before an entry would pass it, the file
// becomes "quillvane.log.1" (replacing an older one) and a new file starts. 1 MiB unless set.
void setLogSizeLimit(qint64 bytes);

// Appends one timestamped line per info, warning, critical or fatal message to the log
// file and drops debug messages. Opens and closes the file for every entry.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
