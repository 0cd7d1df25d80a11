// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayList>
#include <QMap>
#include <QProcess>
#include <QStringList>

// Drives the selection client program (SelectionClient.cpp): another X client on the test's X
// server that holds a selected text and the keyboard focus. Every call waits for the client's answer.
class SelectionClientProcess final
{
public:
    SelectionClientProcess() = default;
    ~SelectionClientProcess();

    // Starts the client on the X server named by DISPLAY and waits until its window has the focus.
    bool start();
    bool select(const QString &text);
    // Selects length characters of text from character from.
    bool select(const QString &text, int from, int length);
    // The editor's text as it is now (also while another window has the focus).
    QString text();
    bool showUnselected(const QString &text);
    bool offer(const QMap<QString, QByteArray> &formats);
    bool clearClipboard();
    // What the clipboard holds as this other client sees it.
    QStringList clipboardFormats();
    QByteArray clipboardData(const QString &format);

private:
    QByteArrayList request(const QByteArrayList &words);
    QByteArrayList readAnswer();

    QProcess m_process;
};
