// SPDX-License-Identifier: MIT
#pragma once

#include "window/AnswerView.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class AnswerViewChoice;
class AnswerViewMemory;
class ChangesLegend;
class ChangesView;
class CustomQLabel;
class FormattedAnswerView;
class PlainAnswerView;
class QBoxLayout;
class QPlainTextEdit;
class QStackedLayout;
class QWidget;

// The window's answer: shown plain, formatted or as its changes to the captured selection, the
// choice between them (remembered in views, which new windows open with), the legend of the
// changes, the icon that copies the answer, and the line and view of a reasoning model's thinking.
// It is told what to show; the conversation is the window's. The window lays out its parts: the
// copy icon, the choice and the legend in the response header, views() below it; the thinking
// goes above views() once some comes.
class AnswerPane final : public QObject
{
    Q_OBJECT

public:
    AnswerPane(std::shared_ptr<AnswerViewMemory> views, QObject *parent = nullptr);

    CustomQLabel *copyLabel() const { return m_clipboardLabel; }
    AnswerViewChoice *viewChoice() const { return m_viewChoice; }
    ChangesLegend *legend() const { return m_changesLegend; }
    QWidget *views() const;

    void setAnswer(const QString &answer);
    // Appends at the very end, even when the user has moved the caret or selected text.
    void append(const QString &piece);
    void clearAnswer();
    bool hasAnswer() const;
    // The changes view compares to the end only what is whole.
    void setAnswerComplete(bool complete);
    // The copy icon appears with the first whole answer and stays.
    void showCopy();
    // Puts answer, as it came, on the clipboard.
    void copy(const QString &answer);

    // The text the key captured, which the answer may replace: the Changes view compares the
    // answer with it. Without one the plain and formatted views only are offered.
    void setCapturedSelection(const QString &selection);
    QString capturedSelection() const { return m_capturedSelection; }
    // Shows the answer this way, without making it the choice new windows open with. Changes
    // falls back to the remembered plain or formatted view where there is no captured selection.
    void showView(AnswerView view);
    AnswerView shownView() const;
    // The last choice, as far as this pane offers it.
    AnswerView rememberedView() const;
    // Compares the captured selection with the answer shown, all of it again.
    void refreshChanges();
    // Shows the changes view (a review, a proofread key) once the window has one.
    void setChangesFirst();

    void appendThinking(const QString &piece);
    void clearThinking();
    // "Thinking…" while the model thinks and nothing of the answer has come.
    void showThinkingLine(bool stillThinking);
    bool isThinkingExpanded() const;
    void setThinkingExpanded(bool expanded);

    // Each view of the answer with the text selected in it, as a copy would take it.
    QList<QPair<const QWidget *, QString>> selections() const;

    // Once, at the window's first show: header keeps the height of the tallest of what it may show.
    void fitHeader(QBoxLayout *header);

private:
    void chosenView(AnswerView view);
    void responseChanged();
    void openInChanges();
    void addThinkingView();
    void clickedThinkingLabel();

    std::shared_ptr<AnswerViewMemory> m_memory;
    CustomQLabel *m_clipboardLabel = nullptr;
    AnswerViewChoice *m_viewChoice = nullptr;
    ChangesLegend *m_changesLegend = nullptr;
    QWidget *m_responseArea = nullptr;
    QStackedLayout *m_responseViews = nullptr;
    PlainAnswerView *m_responseEdit = nullptr;
    FormattedAnswerView *m_formattedView = nullptr;
    ChangesView *m_changesView = nullptr;
    CustomQLabel *m_thinkingLabel = nullptr;
    QPlainTextEdit *m_thinkingEdit = nullptr;
    bool m_stillThinking = false;
    bool m_headerFitted = false;
    QString m_capturedSelection;
};
