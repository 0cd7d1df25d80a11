// SPDX-License-Identifier: MIT
// A second X client for the capture tests: a text window that holds a selection and the keyboard
// focus, copies on Ctrl+C like any editor, and takes orders on stdin, one line each, words
// percent-encoded. Its window is titled "Selection client", or as its first argument says.
//   select <text> [<from> <length>]  show text, all of it (or length characters from
//                            character from) selected, editable   -> OK
//   unselected <text>        show text, nothing selected          -> OK
//   reselect <from> <length> select length characters from character from of the text shown,
//                            as the user does meanwhile; answered at once, with or without
//                            the focus                            -> OK
//   text                     the text as it is now, answered at once,
//                            with or without the focus            -> TEXT <text>
//   offer <mime> <data>...   put these formats on the clipboard   -> OK
//   offer-files <mime> <path>...  the same, each format read from a file -> OK
//   offer-generated <mime> <bytes> <seed>...  the same, each format that many bytes of
//                            ClipboardTestData::generatedContent -> OK
//   clear                    empty the clipboard                  -> OK
//   copy-delay <ms>          each Ctrl+C copies ms later, as a busy application
//                            does                                 -> OK
//   paste-delay <ms>         each Ctrl+V pastes ms later, as a busy editor or a
//                            remote-desktop window does; -1: never (a read-only
//                            field)                               -> OK
//   copy-as <mime> <data>... each Ctrl+C copies these formats instead of the selected text, as
//                            a file manager copies files or a viewer an image; with none, the
//                            selected text again                  -> OK
//   copies                   how often a Ctrl+C copied a selection -> COPIES <n>
//   chords                   how often a Ctrl+C arrived, copied yet or not -> CHORDS <n>
//   owns                     whether it still owns the clipboard  -> OWNS 1|0
//   requests <mime>          how often another client fetched that format of what it offered
//                            last                                 -> REQUESTS <n>
//   formats                  the clipboard's formats as seen here -> FORMATS <mime>...
//   read <mime>              the clipboard's data in one format   -> DATA <data>
//   later <ms> <command> <word>...  that command ms later, its answer dropped, as a program acting
//                            on its own without the focus does (a password manager clearing the
//                            clipboard, another program copying)  -> OK at once
//   digest <mime>            the same, as its size and SHA-256    -> DIGEST <bytes> <hex>
//   quit
// Prints READY once its window has the focus; every answer waits until it has it again, except
// the text and the counts, which a test reads while another window (the plugin's) holds the focus.
#include "ClipboardTestData.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Counts how often each format is asked for: every fetch by another client asks for it once.
class CountingMimeData final : public QMimeData
{
public:
    explicit CountingMimeData(QHash<QString, int> &counts)
        : m_counts(counts)
    {
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        ++m_counts[format];
        return QMimeData::retrieveData(format, type);
    }

private:
    QHash<QString, int> &m_counts;
};

class SelectionClient final : public QObject
{
    Q_OBJECT

public:
    explicit SelectionClient(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readCommands();
    void handle(const QByteArrayList &words);
    void copySelection();
    static QString rawText(QString text);
    void answerWhenFocused(const QByteArray &answer);
    void flushAnswers();
    static void print(const QByteArray &line);

    QPlainTextEdit m_edit;
    QSocketNotifier m_stdin{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
    QByteArrayList m_answers;
    QHash<QString, int> m_requests;
    int m_copyDelayMs = 0;
    int m_pasteDelayMs = 0;
    QMap<QString, QByteArray> m_copyAs;
    int m_copies = 0;
    int m_chords = 0;
    bool m_silent = false;
};

SelectionClient::SelectionClient(const QString &title)
{
    m_edit.setWindowTitle(title);
    m_edit.resize(400, 200);
    m_edit.show();
    // Without a window manager this sets the X input focus directly.
    m_edit.activateWindow();
    m_edit.installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SelectionClient::flushAnswers);
    connect(&m_stdin, &QSocketNotifier::activated, this, &SelectionClient::readCommands);
    answerWhenFocused("READY");
}

// Ctrl+C copies as the editor does, only counted, and as late as told; Ctrl+V pastes as late as
// told, or not at all.
bool SelectionClient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_edit || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::Paste) && m_pasteDelayMs != 0) {
        if (m_pasteDelayMs > 0)
            QTimer::singleShot(m_pasteDelayMs, &m_edit, &QPlainTextEdit::paste);
        return true;
    }
    if (!key->matches(QKeySequence::Copy))
        return false;
    ++m_chords;
    QTimer::singleShot(m_copyDelayMs, this, [this] {
        const bool selected = m_edit.textCursor().hasSelection();
        if (selected)
            ++m_copies;
        if (m_copyAs.isEmpty()) {
            if (selected)
                copySelection();
            return;
        }
        auto *data = new QMimeData;
        for (auto it = m_copyAs.cbegin(); it != m_copyAs.cend(); ++it)
            data->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(data);
    });
    return true;
}

void SelectionClient::readCommands()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, n);
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        QByteArrayList words = m_pending.left(end).split(' ');
        m_pending.remove(0, end + 1);
        for (QByteArray &word : words)
            word = QByteArray::fromPercentEncoding(word);
        handle(words);
    }
}

void SelectionClient::handle(const QByteArrayList &words)
{
    const QByteArray command = words.value(0);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (command == "select" || command == "unselected") {
        m_edit.setPlainText(QString::fromUtf8(words.value(1)));
        if (command == "select" && words.size() >= 4) {
            QTextCursor cursor = m_edit.textCursor();
            cursor.setPosition(words.at(2).toInt());
            cursor.setPosition(words.at(2).toInt() + words.at(3).toInt(), QTextCursor::KeepAnchor);
            m_edit.setTextCursor(cursor);
        } else if (command == "select") {
            m_edit.selectAll();
        } else {
            m_edit.moveCursor(QTextCursor::End);
        }
        m_edit.activateWindow();
        answerWhenFocused("OK");
    } else if (command == "reselect") {
        QTextCursor cursor = m_edit.textCursor();
        cursor.setPosition(words.value(1).toInt());
        cursor.setPosition(words.value(1).toInt() + words.value(2).toInt(), QTextCursor::KeepAnchor);
        m_edit.setTextCursor(cursor);
        print("OK");
    } else if (command == "text") {
        print("TEXT " + rawText(m_edit.document()->toRawText()).toUtf8().toPercentEncoding());
    } else if (command == "offer" || command == "offer-files") {
        m_requests.clear();
        auto *data = new CountingMimeData(m_requests);
        for (int i = 1; i + 1 < words.size(); i += 2) {
            QByteArray content = words.at(i + 1);
            if (command == "offer-files") {
                QFile file(QString::fromUtf8(content));
                content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }
            data->setData(QString::fromUtf8(words.at(i)), content);
        }
        clipboard->setMimeData(data);
        // Setting it asks for nothing; only other clients' fetches count.
        m_requests.clear();
        answerWhenFocused("OK");
    } else if (command == "offer-generated") {
        m_requests.clear();
        auto *data = new CountingMimeData(m_requests);
        for (int i = 1; i + 2 < words.size(); i += 3) {
            data->setData(QString::fromUtf8(words.at(i)),
                ClipboardTestData::generatedContent(words.at(i + 1).toLongLong(), words.at(i + 2).toUInt()));
        }
        clipboard->setMimeData(data);
        m_requests.clear();
        answerWhenFocused("OK");
    } else if (command == "digest") {
        QGuiApplication::sync();
        const QMimeData *data = clipboard->mimeData();
        const QByteArray content = data ? data->data(QString::fromUtf8(words.value(1))) : QByteArray();
        answerWhenFocused("DIGEST " + QByteArray::number(content.size()) + ' '
            + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    } else if (command == "owns") {
        answerWhenFocused(clipboard->ownsClipboard() ? "OWNS 1" : "OWNS 0");
    } else if (command == "requests") {
        answerWhenFocused("REQUESTS " + QByteArray::number(m_requests.value(QString::fromUtf8(words.value(1)))));
    } else if (command == "copy-delay") {
        m_copyDelayMs = words.value(1).toInt();
        answerWhenFocused("OK");
    } else if (command == "paste-delay") {
        m_pasteDelayMs = words.value(1).toInt();
        answerWhenFocused("OK");
    } else if (command == "copy-as") {
        m_copyAs.clear();
        for (int i = 1; i + 1 < words.size(); i += 2)
            m_copyAs.insert(QString::fromUtf8(words.at(i)), words.at(i + 1));
        answerWhenFocused("OK");
    } else if (command == "copies") {
        print("COPIES " + QByteArray::number(m_copies));
    } else if (command == "chords") {
        print("CHORDS " + QByteArray::number(m_chords));
    } else if (command == "clear") {
        clipboard->clear();
        answerWhenFocused("OK");
    } else if (command == "formats" || command == "read") {
        // Takes in whatever the server has delivered so far (a copy chord, a new owner).
        QGuiApplication::sync();
        const QMimeData *data = clipboard->mimeData();
        QByteArray answer = command == "formats" ? "FORMATS" : "DATA";
        if (command == "formats") {
            for (const QString &format : data ? data->formats() : QStringList())
                answer += ' ' + format.toUtf8().toPercentEncoding();
        } else {
            answer += ' ' + (data ? data->data(QString::fromUtf8(words.value(1))) : QByteArray()).toPercentEncoding();
        }
        answerWhenFocused(answer);
    } else if (command == "later") {
        const QByteArrayList later = words.mid(2);
        QTimer::singleShot(words.value(1).toInt(), this, [this, later] {
            m_silent = true;
            handle(later);
            m_silent = false;
        });
        print("OK");
    } else if (command == "quit") {
        QCoreApplication::quit();
    } else {
        print("ERROR unknown command " + command);
    }
}

// The editor's own copy and plain text turn no-break spaces into blanks and line separators into
// line feeds; an editor that keeps every character copies and reports its raw text, in which a
// paragraph separator is the break between two lines.
QString SelectionClient::rawText(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void SelectionClient::copySelection()
{
    const QTextDocumentFragment selection = m_edit.textCursor().selection();
    auto *data = new QMimeData;
    data->setHtml(selection.toHtml());
    data->setText(rawText(selection.toRawText()));
    QGuiApplication::clipboard()->setMimeData(data);
}

void SelectionClient::answerWhenFocused(const QByteArray &answer)
{
    if (m_silent)
        return;
    m_answers.append(answer);
    flushAnswers();
}

void SelectionClient::flushAnswers()
{
    if (!m_edit.windowHandle() || !m_edit.windowHandle()->isActive())
        return;
    for (const QByteArray &answer : std::as_const(m_answers))
        print(answer);
    m_answers.clear();
}

void SelectionClient::print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    SelectionClient client(arguments.value(1, QStringLiteral("Selection client")));
    return app.exec();
}

#include "SelectionClient.moc"
