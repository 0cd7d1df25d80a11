// SPDX-License-Identifier: MIT
#include "window/StatusLine.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A text longer than this, or of more than StatusLine::kShownLines lines, is a long one: a
// service's dump rather than a message for people. Notes and messages are shown whole.
constexpr qsizetype kLongCharacters = 400;
// More than kShownLines lines of any width the window can have: only this much is laid out to
// find them, however long the text.
constexpr qsizetype kLaidOutCharacters = 4096;
const QChar kEllipsis(0x2026);
constexpr int kSpacing = 6;

// The first lines of text as wrapped at width, the last one ending in "…" where text goes on.
QString firstLines(const QString &text, const QFont &font, int width)
{
    QString flowing = text.left(kLaidOutCharacters);
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int shownEnd = 0;
    for (int i = 0; i < StatusLine::kShownLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        shownEnd = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (shownEnd >= text.size())
        return text;
    QString last = flowing.mid(lastStart, shownEnd - lastStart);
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    return text.left(lastStart) + QFontMetrics(font).elidedText(last + kEllipsis, Qt::ElideRight, width);
}

} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QWidget(parent)
    , m_line(new QLabel)
    , m_detailsButton(new QToolButton)
    , m_details(new QTextEdit)
{
    // Its texts come from outside (the service, Qt's error strings): markup in them is shown
    // as it stands, and a link in them is nothing to click.
    m_line->setTextFormat(Qt::PlainText);
    // A note of two sentences, an error, or a text in a longer language would be cut off beside
    // the buttons: it takes a second line instead.
    m_line->setWordWrap(true);
    m_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_line->installEventFilter(this);

    m_detailsButton->setText(tr("Details"));
    m_detailsButton->setToolTip(tr("Show or hide the whole message"));
    m_detailsButton->setCheckable(true);
    m_detailsButton->setHidden(true);
    connect(m_detailsButton, &QToolButton::toggled, this, &StatusLine::showDetails);

    m_details->setObjectName(QStringLiteral("statusDetails"));
    m_details->setReadOnly(true);
    m_details->setAcceptRichText(false);
    m_details->setFixedHeight(kDetailsHeight);
    m_details->setHidden(true);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(m_line, 1);
    row->addWidget(m_detailsButton, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_details);
}

void StatusLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_long = text.size() > kLongCharacters || text.count(QLatin1Char('\n')) >= kShownLines;
    m_details->setPlainText(m_long ? text : QString());
    m_detailsButton->setChecked(false);
    m_detailsButton->setHidden(!m_long);
    m_line->setToolTip(m_long ? tr("Details shows the whole message") : QString());
    m_line->setMaximumHeight(m_long ? linesHeight() : QWIDGETSIZE_MAX);
    m_linesWidth = -1;
    showLines();
    updateGeometry();
}

void StatusLine::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    m_line->setVisible(visible);
}

void StatusLine::setStyleSheet(const QString &styleSheet)
{
    m_line->setStyleSheet(styleSheet);
}

QString StatusLine::styleSheet() const
{
    return m_line->styleSheet();
}

int StatusLine::linesHeight() const
{
    const QMargins margins = m_line->contentsMargins();
    const QString lines = QStringList(kShownLines, QStringLiteral("Mg")).join(QLatin1Char('\n'));
    return m_line->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, lines).height()
        + margins.top() + margins.bottom() + 2 * m_line->margin();
}

// A long text asks for the width of its first lines (as much as the window gives): its cut lines
// alone would ask for no more than they have, however narrow.
QSize StatusLine::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (!m_long)
        return hint;
    int widest = 0;
    const QStringList lines = m_text.left(kLaidOutCharacters).split(QLatin1Char('\n')).mid(0, kShownLines);
    for (const QString &line : lines)
        widest = qMax(widest, m_line->fontMetrics().horizontalAdvance(line));
    hint.setWidth(qMax(hint.width(), widest + m_detailsButton->sizeHint().width() + kSpacing));
    return hint;
}

// The lines of a long text depend on the width the label gets: laid out again whenever it changes.
bool StatusLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        showLines();
    return QWidget::eventFilter(watched, event);
}

void StatusLine::showLines()
{
    if (!m_long) {
        m_line->setText(m_text);
        return;
    }
    const int width = m_line->contentsRect().width();
    if (width == m_linesWidth)
        return;
    m_linesWidth = width;
    m_line->setText(firstLines(m_text, m_line->font(), qMax(width, 1)));
}

void StatusLine::showDetails(bool shown)
{
    m_details->setHidden(!shown);
}
