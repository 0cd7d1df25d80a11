// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Reads a Server-Sent Events stream cut at arbitrary places and hands back the data of each
// event once its closing blank line has come. Lines may end in CR LF, LF or CR, a CR LF may
// straddle two pieces, and comment lines (":" first) and fields other than "data" are skipped.
// The data is returned as bytes: a line is only ever cut at an ASCII line end, so a multi-byte
// character split across pieces arrives whole.
class SseReader final
{
public:
    // The data of every event this piece completes, in stream order. Several "data" lines of
    // one event are joined with LF.
    QList<QByteArray> feed(QByteArrayView piece);
    // The stream has ended: a last line without its line end, and an event whose blank line
    // never came, are still handed back, so nothing the server sent is dropped.
    QList<QByteArray> finish();
    void reset();

private:
    void takeLine(QList<QByteArray> &events);
    void dispatch(QList<QByteArray> &events);

    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_afterCarriageReturn = false;
};
