// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayList>
#include <QList>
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
    // Its window bears title, or "Selection client" without one.
    bool start(const QString &title = {});
    bool select(const QString &text);
    // Selects length characters of text from character from.
    bool select(const QString &text, int from, int length);
    // Selects length characters of the text shown from character from, as the user does while
    // an answer comes (also while another window has the focus); 0: the caret there, nothing
    // selected.
    bool reselect(int from, int length);
    // The editor's text as it is now (also while another window has the focus).
    QString text();
    bool showUnselected(const QString &text);
    bool offer(const QMap<QString, QByteArray> &formats);
    // As offer, but this process's events wait meanwhile: what the X server told it of the
    // new clipboard owner is still unread when this returns.
    bool offerUnheard(const QMap<QString, QByteArray> &formats);
    // As offer, each format's content read by the client from the file named.
    bool offerFiles(const QMap<QString, QString> &formatFiles);
    // As offer, each format made of so many bytes of ClipboardTestData::generatedContent with
    // its seed, by the client itself.
    struct Generated
    {
        QString format;
        qsizetype bytes = 0;
        quint32 seed = 0;
    };
    bool offerGenerated(const QList<Generated> &formats);
    bool clearClipboard();
    // Each Ctrl+C copies ms later, as an application on a busy machine does.
    bool setCopyDelay(int ms);
    // Each Ctrl+V pastes ms later, as a busy editor does; -1: it never pastes.
    bool setPasteDelay(int ms);
    // Each Ctrl+C copies these formats instead of the selected text (files, an image); with none,
    // the selected text again.
    bool copyAs(const QMap<QString, QByteArray> &formats);
    // Makes the client run command (its words as the client takes them: "offer", a format, its
    // data...) ms from now, without the focus, as a program acting on its own does. Returns at once.
    bool later(int ms, const QByteArrayList &command);
    // How often Ctrl+C copied a selection; -1 on no answer.
    int copyCount();
    // How often Ctrl+C arrived, whether its copy was made yet or not; -1 on no answer.
    int chordCount();
    // Whether the client still owns the clipboard, as it does after offer until another takes it.
    bool ownsClipboard();
    // How often another client has fetched format of what this one offered last; -1 on no answer.
    int fetchCount(const QString &format);
    // What the clipboard holds as this other client sees it.
    QStringList clipboardFormats();
    QByteArray clipboardData(const QString &format);
    // The size and SHA-256 (hex) of the clipboard's data in format, as this other client reads it.
    QByteArray clipboardDigest(const QString &format);

private:
    static QByteArrayList offerWords(const QMap<QString, QByteArray> &formats);
    QByteArrayList request(const QByteArrayList &words);
    QByteArrayList readAnswer();
    QByteArrayList readAnswerBlocking();
    static QByteArrayList decode(const QByteArray &line);

    QProcess m_process;
};
