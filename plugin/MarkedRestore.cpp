// SPDX-License-Identifier: MIT
#include "plugin/MarkedRestore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The marks alone, noting each read another application makes of them.
class MarksData final : public QMimeData
{
public:
    MarksData(const QMimeData &marks, std::function<void()> read)
        : m_read(std::move(read))
    {
        for (const QString &format : marks.formats())
            setData(format, marks.data(format));
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        m_read();
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void()> m_read;
};

} // namespace

MarkedRestore::MarkedRestore(ClipboardSnapshot saved, QObject *parent)
    : QObject(parent)
    , m_saved(std::move(saved))
{
    m_quiet.setSingleShot(true);
    m_longest.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &MarkedRestore::complete);
    connect(&m_longest, &QTimer::timeout, this, &MarkedRestore::complete);
    const std::unique_ptr<QMimeData> marks = m_saved.marks();
    QPointer<MarkedRestore> self(this);
    auto *data = new MarksData(*marks, [self] {
        if (self)
            self->read();
    });
    m_marks = data;
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_longest.start(kLongestWaitMs);
}

void MarkedRestore::read()
{
    if (!m_ended)
        m_quiet.start(kQuietMs);
}

// Another application that copied meanwhile keeps the clipboard: what it copied is newer.
void MarkedRestore::complete()
{
    if (m_ended)
        return;
    const bool holdsMarks = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == m_marks;
    ClipboardSnapshot saved = std::move(m_saved);
    end();
    if (holdsMarks)
        saved.restore();
}

void MarkedRestore::end()
{
    m_ended = true;
    m_quiet.stop();
    m_longest.stop();
    deleteLater();
}
