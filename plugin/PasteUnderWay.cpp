// SPDX-License-Identifier: MIT
#include "plugin/PasteUnderWay.h"

#include "plugin/ClipboardRestore.h"
#include "plugin/CopyChord.h"
#include "plugin/PasteReader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

using QuillvaneUtils::PasteOutcome;

namespace {

// The text of a paste, noting each time an application takes it. On X11 Qt renders it for other
// applications as bytes (QMimeData::data); a text widget of this process pasting asks for the text
// itself (QMimeData::text).
class PasteMimeData final : public QMimeData
{
public:
    explicit PasteMimeData(std::function<void(bool inProcess)> taken)
        : m_taken(std::move(taken))
    {
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        m_taken(type.id() == QMetaType::QString);
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void(bool inProcess)> m_taken;
};

} // namespace

void PasteUnderWay::start(
    ClipboardRestore &restore, const QString &text, std::uint64_t target, QuillvaneUtils::PastePlace place, Done done)
{
    restore.settle();
    auto *paste = new PasteUnderWay(restore, std::move(done));
    PasteReader::watch(target);
    QGuiApplication::clipboard()->setMimeData(paste->makeData(text), QClipboard::Clipboard);
    const bool atPlace = place == QuillvaneUtils::PastePlace::OverSelection || CopyChord::injectSelectionEnd();
    if (atPlace && CopyChord::injectPaste())
        paste->waitForPaste();
    else
        paste->finish(PasteOutcome::NoChord);
}

PasteUnderWay::PasteUnderWay(ClipboardRestore &restore, Done done)
    : m_restore(&restore)
    , m_saved(ClipboardSnapshot::take())
    , m_done(std::move(done))
{
    m_settle.setSingleShot(true);
    m_limit.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] { finish(PasteOutcome::Pasted); });
    connect(&m_limit, &QTimer::timeout, this, &PasteUnderWay::limitReached);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &PasteUnderWay::clipboardChanged);
    // Qt hands what this process owns to the clipboard manager as the application object goes:
    // that must be the user's content, not the text.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PasteUnderWay::abandon);
}

QMimeData *PasteUnderWay::makeData(const QString &text)
{
    auto *data = new PasteMimeData([this](bool inProcess) { taken(inProcess); });
    data->setText(text);
    m_data = data;
    return data;
}

void PasteUnderWay::waitForPaste()
{
    m_chordSent = true;
    m_limit.start(QuillvaneUtils::kPasteLimitMs);
}

// What another application copied meanwhile stays: only the paste's own text goes.
void PasteUnderWay::finish(PasteOutcome outcome)
{
    if (!end())
        return;
    qDebug() << "PasteUnderWay outcome:" << int(outcome);
    m_done(outcome);
}

bool PasteUnderWay::holdsText() const
{
    return m_data && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == m_data;
}

// Once past the limit, reads no longer put the end off: a target that keeps reading gets a last
// kPasteSettleMs.
void PasteUnderWay::taken(bool inProcess)
{
    if (!m_chordSent || !PasteReader::targetIsReading(inProcess))
        return;
    m_targetRead = true;
    if (!m_limitReached)
        m_settle.start(QuillvaneUtils::kPasteSettleMs);
}

void PasteUnderWay::limitReached()
{
    m_limitReached = true;
    if (!m_targetRead)
        finish(PasteOutcome::NotTaken);
}

// Another application copied: a paste from now on takes its content, never the user's old one.
void PasteUnderWay::clipboardChanged()
{
    if (m_chordSent && !holdsText())
        finish(m_targetRead ? PasteOutcome::Pasted : PasteOutcome::NotTaken);
}

void PasteUnderWay::abandon()
{
    if (end())
        qDebug() << "PasteUnderWay ended by the application's end";
}

// Puts the clipboard back if it still holds the text; false when already done.
bool PasteUnderWay::end()
{
    if (m_ended)
        return false;
    m_ended = true;
    m_settle.stop();
    m_limit.stop();
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    PasteReader::stop();
    if (holdsText()) {
        if (m_restore)
            m_restore->putBack(std::move(m_saved));
        else
            m_saved.restore();
    }
    deleteLater();
    return true;
}
