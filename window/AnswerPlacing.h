// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CustomQPushButton;
class QKeyEvent;
class StatusReport;

// Putting the answer back where the selection was: Replace selection and Insert after selection,
// offered once a placer is given, and Enter replacing where that is the default. One placing at a
// time; the status line says it is under way and, when the answer could not go in, why. The window
// lays out the buttons; their lifetime is the window's.
class AnswerPlacing final : public QObject
{
    Q_OBJECT

public:
    // Where the answer goes in the application the selection was copied from.
    enum class Placement {
        Replace,
        InsertAfter,
    };
    // Puts the answer there; done hears an empty text once it is, else why not.
    using Placer = std::function<void(
        const QString &answer, Placement placement, const std::function<void(const QString &whyNot)> &done)>;
    // The answer there is to place: empty while there is none, or while one is under way.
    using PlaceableAnswer = std::function<QString()>;

    // status outlives this object.
    AnswerPlacing(StatusReport &status, PlaceableAnswer answer, QObject *parent = nullptr);

    CustomQPushButton *insertButton() const { return m_insertButton; }
    CustomQPushButton *replaceButton() const { return m_replaceButton; }

    // Offers Replace selection and Insert after selection; with replaceIsDefault, Enter replaces.
    void setPlacer(Placer placer, bool replaceIsDefault);
    bool isOffered() const { return bool(m_placer); }
    // The buttons can be pressed while there is an answer to place and none is being placed.
    void updateButtons();
    // A key pressed in the window: true when it was Enter and replaced the selection.
    bool takeEnter(const QKeyEvent *event);

signals:
    // The answer has gone in.
    void placed();
    // It has not; the status line says why.
    void notPlaced();

private:
    void place(Placement placement);

    StatusReport &m_status;
    PlaceableAnswer m_answer;
    CustomQPushButton *m_insertButton = nullptr;
    CustomQPushButton *m_replaceButton = nullptr;
    Placer m_placer;
    bool m_replaceIsDefault = false;
    bool m_placing = false;
};
