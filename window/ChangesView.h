// SPDX-License-Identifier: MIT
#pragma once

#include "window/StreamingChanges.h"

#include <QTextEdit>
#include <QTimer>

class AnswerText;
class QMimeData;
class QTextCharFormat;
class QTextCursor;

// Shows the answer held by another object as the changes it makes to a text:
// deleted pieces struck through in red, inserted ones underlined in green (a thin space between
// the two), line ends that changed as a pilcrow. It follows the answer while it grows, at most once a frame while
// shown; only the part of the changes not settled yet is laid out again. A long answer is compared
// a stretch a frame, a note in the view's corner saying so until it is all compared. A paragraph longer than a
// few thousand characters is shown in blocks, as the plain view shows it; a copy leaves those
// breaks out.
class ChangesView final : public QTextEdit
{
    Q_OBJECT

public:
    explicit ChangesView(const AnswerText *source, QWidget *parent = nullptr);

    // The text the answer is compared with; shown again from the start.
    void setText(const QString &text);
    // While the answer is incomplete, text it has not reached is not shown as deleted.
    void setAnswerComplete(bool complete);
    // Compares the whole answer again: now when shown, else when next shown.
    void refresh();
    // The selection as the answer has it: without what it deleted and without the marks.
    QString selectedAnswerText() const;
    // Whether part of the answer is still to be compared (the view says so meanwhile).
    bool isComparing() const { return m_comparing; }

    static QColor deletedColour();
    static QColor insertedColour();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void sourceChanged();
    void render();
    StreamingChanges::Update compared(const QString &answer);
    void appendRuns(QTextCursor &cursor, const ChangeRuns &runs);
    static void appendLine(QTextCursor &cursor, QStringView line, const QTextCharFormat &format);
    void setComparing(bool comparing);

    const AnswerText *m_source;
    StreamingChanges m_changes;
    QTimer m_renderTimer;
    bool m_comparing = false;
    bool m_stale = true;
    bool m_complete = true;
    // Where the runs that may still change begin, and the kind of the run before them.
    int m_pendingStart = 0;
    ChangeRun::Kind m_lastSettledKind = ChangeRun::Kind::Same;
    ChangeRun::Kind m_lastKind = ChangeRun::Kind::Same;
};
