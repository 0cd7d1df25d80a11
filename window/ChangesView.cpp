// SPDX-License-Identifier: MIT
#include "window/ChangesView.h"

#include "window/AnswerText.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kFrameInterval = 16;
// A rendering may take this share of the time at most while an answer streams.
constexpr int kRenderShareDivisor = 5;
// The longest the comparison of an answer that is behind may take in one rendering, and the most
// it may add to the view (the text's deleted rest after a short answer comes fast).
constexpr int kStepBudgetMs = 12;
constexpr qsizetype kStepShownLength = 65536;
// A paragraph is shown broken before the first word that starts after this many characters, or
// after kHardBlockLength characters where no word starts, as in the plain view.
constexpr int kSoftBlockLength = 2048;
constexpr int kHardBlockLength = 4096;

// Marks each stretch with what it is, for copying: deleted text and the marks are not the answer's.
constexpr int kKindProperty = QTextFormat::UserProperty + 1;
constexpr int kMarkProperty = QTextFormat::UserProperty + 2;
// A block that goes on the line of the one before: its break is for display only.
constexpr int kContinuesProperty = QTextFormat::UserProperty + 3;
const QChar kLineEndMark(0x00B6);
const QChar kGap(0x2009);
const QColor kNoteColour(0x9D, 0xA9, 0xB5);

QString withLineFeeds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QTextCharFormat formatOf(ChangeRun::Kind kind)
{
    QTextCharFormat format;
    format.setProperty(kKindProperty, int(kind));
    if (kind == ChangeRun::Kind::Deleted) {
        format.setForeground(ChangesView::deletedColour());
        format.setFontStrikeOut(true);
    } else if (kind == ChangeRun::Kind::Inserted) {
        format.setForeground(ChangesView::insertedColour());
        format.setFontUnderline(true);
    }
    return format;
}

bool isBlank(QChar c)
{
    return c.isSpace() && c != QChar::LineSeparator;
}

// Where in line the block that already holds inBlock characters is broken for display: before
// a word, or between two characters where no word starts; line.size() for nowhere.
qsizetype displayBreak(QStringView line, int inBlock)
{
    const qsizetype hard = qMax(0, kHardBlockLength - inBlock);
    for (qsizetype i = qMax(1, kSoftBlockLength - inBlock); i < qMin(hard, line.size()); ++i) {
        if (isBlank(line.at(i - 1)) && !isBlank(line.at(i)))
            return i;
    }
    if (hard >= line.size())
        return line.size();
    return line.at(hard).isLowSurrogate() ? hard + 1 : hard;
}

bool isAnswerText(const QTextCharFormat &format)
{
    return !format.boolProperty(kMarkProperty) && format.intProperty(kKindProperty) != int(ChangeRun::Kind::Deleted);
}

} // namespace

ChangesView::ChangesView(const AnswerText *source, QWidget *parent)
    : QTextEdit(parent)
    , m_source(source)
{
    setReadOnly(true);
    setAcceptRichText(false);
    document()->setUndoRedoEnabled(false);
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(kFrameInterval);
    connect(&m_renderTimer, &QTimer::timeout, this, &ChangesView::render);
    connect(m_source, &AnswerText::changed, this, &ChangesView::sourceChanged);
}

// A muted red and the settings page's green: both read on the dark background, and neither is
// needed to tell them apart.
QColor ChangesView::deletedColour()
{
    return {0xE0, 0x7C, 0x7C};
}

QColor ChangesView::insertedColour()
{
    return {0x8F, 0xD1, 0x8F};
}

void ChangesView::setText(const QString &text)
{
    m_changes.setText(text);
    sourceChanged();
}

void ChangesView::setAnswerComplete(bool complete)
{
    if (m_complete == complete)
        return;
    m_complete = complete;
    sourceChanged();
}

void ChangesView::refresh()
{
    m_changes.restart();
    if (isVisible())
        render();
    else
        m_stale = true;
}

void ChangesView::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    if (m_stale)
        render();
}

// Pieces of a streamed answer arrive many times a second: they are shown together once a frame,
// and not at all while another view is on top.
void ChangesView::sourceChanged()
{
    m_stale = true;
    if (isVisible() && !m_renderTimer.isActive())
        m_renderTimer.start();
}

void ChangesView::render()
{
    m_renderTimer.stop();
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    QElapsedTimer cost;
    cost.start();
    m_stale = false;
    const QString answer = m_source->text();
    // No answer yet, or none came: there is nothing to compare, rather than all of the text deleted.
    if (answer.isEmpty()) {
        clear();
        m_changes.restart();
        setComparing(false);
        return;
    }
    const StreamingChanges::Update update = compared(answer);

    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() >= bar->maximum();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (update.restart) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setCharFormat(QTextCharFormat());
        m_pendingStart = 0;
        m_lastSettledKind = ChangeRun::Kind::Same;
    } else {
        cursor.setPosition(m_pendingStart);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_lastKind = m_lastSettledKind;
    appendRuns(cursor, update.settled);
    m_pendingStart = cursor.position();
    m_lastSettledKind = m_lastKind;
    appendRuns(cursor, update.pending);
    cursor.endEditBlock();
    setComparing(update.behind);
    if (followEnd && !m_complete)
        bar->setValue(bar->maximum());
    if (update.behind) {
        m_stale = true;
        m_renderTimer.setInterval(kFrameInterval);
        m_renderTimer.start();
        return;
    }
    m_renderTimer.setInterval(qMax(kFrameInterval, int(cost.elapsed()) * (kRenderShareDivisor - 1)));
}

// An answer far ahead of what is compared (one shown from nothing, or pieces coming faster than
// they are compared) is compared for a while and shown as far as it got.
StreamingChanges::Update ChangesView::compared(const QString &answer)
{
    QElapsedTimer cost;
    cost.start();
    StreamingChanges::Update update = m_changes.update(answer, m_complete);
    qsizetype shown = 0;
    for (const ChangeRun &run : std::as_const(update.settled))
        shown += run.text.size();
    while (update.behind && cost.elapsed() < kStepBudgetMs && shown < kStepShownLength) {
        const StreamingChanges::Update next = m_changes.update(answer, m_complete);
        for (const ChangeRun &run : next.settled)
            shown += run.text.size();
        update.settled += next.settled;
        update.pending = next.pending;
        update.behind = next.behind;
    }
    return update;
}

void ChangesView::setComparing(bool comparing)
{
    if (m_comparing == comparing)
        return;
    m_comparing = comparing;
    viewport()->update();
}

// The note goes in the lower right corner of the text, over it, where the view's end would come.
void ChangesView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_comparing)
        return;
    QPainter painter(viewport());
    QFont italic = font();
    italic.setItalic(true);
    painter.setFont(italic);
    const QString note = tr("Comparing\u2026");
    const QFontMetrics metrics(italic);
    const QSize padding(8, 3);
    const QRect area = viewport()->rect();
    const QSize size = metrics.size(Qt::TextSingleLine, note) + padding * 2;
    const QRect box(area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1), size);
    painter.fillRect(box, palette().color(QPalette::Base));
    painter.setPen(kNoteColour);
    painter.drawText(box, Qt::AlignCenter, note);
}

// Scrolling moves what is painted: the note is painted again in its corner.
void ChangesView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    if (m_comparing)
        viewport()->update();
}

// A line end that was deleted or inserted is shown as a pilcrow; only the answer's own line
// ends break the line.
void ChangesView::appendRuns(QTextCursor &cursor, const ChangeRuns &runs)
{
    for (const ChangeRun &run : runs) {
        const QTextCharFormat format = formatOf(run.kind);
        // A thin space keeps the old word and the new apart.
        if (run.kind == ChangeRun::Kind::Inserted && m_lastKind == ChangeRun::Kind::Deleted) {
            QTextCharFormat gap;
            gap.setProperty(kMarkProperty, true);
            cursor.insertText(QString(kGap), gap);
        }
        m_lastKind = run.kind;
        const QStringList lines = withLineFeeds(run.text).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                if (run.kind != ChangeRun::Kind::Same) {
                    QTextCharFormat mark = format;
                    mark.setProperty(kMarkProperty, true);
                    cursor.insertText(QString(kLineEndMark), mark);
                }
                if (run.kind != ChangeRun::Kind::Deleted)
                    cursor.insertBlock(QTextBlockFormat(), format);
            }
            appendLine(cursor, lines.at(i), format);
        }
    }
}

// Qt lays a paragraph out again whole at every change in it: a long one is shown in blocks.
void ChangesView::appendLine(QTextCursor &cursor, QStringView line, const QTextCharFormat &format)
{
    QTextBlockFormat continued;
    continued.setProperty(kContinuesProperty, true);
    while (!line.isEmpty()) {
        const qsizetype cut = displayBreak(line, cursor.positionInBlock());
        if (cut > 0)
            cursor.insertText(line.left(cut).toString(), format);
        if (cut >= line.size())
            return;
        cursor.insertBlock(continued, format);
        line = line.mid(cut);
    }
}

QString ChangesView::selectedAnswerText() const
{
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        if (block.position() > start && !block.blockFormat().boolProperty(kContinuesProperty))
            text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (from < to && isAnswerText(fragment.charFormat()))
                text += fragment.text().mid(from - fragment.position(), to - from);
        }
    }
    return text;
}

QMimeData *ChangesView::createMimeDataFromSelection() const
{
    auto *mime = new QMimeData;
    mime->setText(selectedAnswerText());
    return mime;
}
