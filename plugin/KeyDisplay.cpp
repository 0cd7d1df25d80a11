// SPDX-License-Identifier: MIT
#include "plugin/KeyDisplay.h"

#include "plugin/KeyImages.h"

#include <utility>

namespace {

// The items of the dial's layout (bundle/layouts/prompt.json).
const QLatin1String kFeedbackIcon("icon");
const QLatin1String kFeedbackName("name");
const QLatin1String kFeedbackDetail("detail");

} // namespace

KeyDisplay::KeyDisplay(Records records, QObject *parent)
    : QObject(parent)
    , m_records(std::move(records))
    , m_feedback(this)
{
    connect(&m_feedback, &KeyFeedback::imageChanged, this, &KeyDisplay::keyImageChanged);
    connect(&m_feedback, &KeyFeedback::okShown, this, [this](const QString &context) { resultShown(context, true); });
    connect(
        &m_feedback, &KeyFeedback::alertShown, this, [this](const QString &context) { resultShown(context, false); });
}

void KeyDisplay::appeared(const QString &context)
{
    if (m_records(context).dial)
        describeDial(context);
    m_feedback.show(context);
}

// A dial shows the prompt it now starts from, and what its press now does.
void KeyDisplay::settingsChanged(const QString &context)
{
    if (!m_records(context).dial)
        return;
    describeDial(context);
    if (!m_feedback.isBusy(context))
        showDial(context);
}

void KeyDisplay::disappeared(const QString &context)
{
    m_feedback.hide(context);
}

void KeyDisplay::turn(const QString &context, int ticks)
{
    const ButtonRecord record = m_records(context);
    const QList<Preset> choices = dialChoices(record);
    if (choices.isEmpty())
        return;
    const int count = int(choices.size());
    const int step = ticks % count;
    m_dialChoices.insert(context, choices.at((dialPosition(context, record, choices) + step + count) % count).id);
    showDial(context);
}

// A Proofread key turned to Summarize summarizes, and its answer opens as a summary, not as changes.
ButtonRecord KeyDisplay::asTurned(const QString &context) const
{
    ButtonRecord record = m_records(context);
    const QList<Preset> choices = dialChoices(record);
    const int at = dialPosition(context, record, choices);
    if (at >= 0 && !choices.at(at).id.isEmpty()) {
        record.prompt = choices.at(at).prompt;
        record.preset = choices.at(at).id;
    }
    return record;
}

// A dial shows on the touch strip what a key shows on itself: the busy animation in its icon.
void KeyDisplay::keyImageChanged(const QString &context, const QString &image)
{
    if (!m_records(context).dial)
        emit imageChanged(context, image);
    else if (image.isEmpty())
        showDial(context);
    else
        emit feedbackChanged(context, {{kFeedbackIcon, image}, {kFeedbackDetail, tr("Working\u2026")}});
}

// The host has no check mark for a dial: its strip says so instead. The alert it has.
void KeyDisplay::resultShown(const QString &context, bool ok)
{
    if (ok && m_records(context).dial)
        showDial(context, tr("Done"));
    else if (ok)
        emit okShown(context);
    else
        emit alertShown(context);
}

QList<Preset> KeyDisplay::dialChoices(const ButtonRecord &record) const
{
    return Presets::dialChoices(record.prompt, tr("This key's prompt"), m_language);
}

// A choice that is gone (the key's prompt changed) gives way to where a dial starts.
int KeyDisplay::dialPosition(const QString &context, const ButtonRecord &record, const QList<Preset> &choices) const
{
    const int at = Presets::indexOf(choices, m_dialChoices.value(context));
    return at >= 0 ? at : Presets::startIndex(choices, record.prompt);
}

// The strip shows the name of the prompt the dial is turned to and where it is in the list, or
// detail in place of the latter. Its icon is the key's picture, unless the animation runs there.
void KeyDisplay::showDial(const QString &context, const QString &detail)
{
    const ButtonRecord record = m_records(context);
    const QList<Preset> choices = dialChoices(record);
    const int at = dialPosition(context, record, choices);
    QJsonObject feedback;
    feedback.insert(kFeedbackName, at >= 0 ? choices.at(at).name : tr("No prompt"));
    feedback.insert(kFeedbackDetail, !detail.isEmpty() ? detail : tr("%1 of %2").arg(at + 1).arg(choices.size()));
    if (!m_feedback.isBusy(context))
        feedback.insert(kFeedbackIcon, dialIcon(record.action));
    emit feedbackChanged(context, feedback);
}

// Pressing runs the prompt as the action's settings say: the host tells which.
void KeyDisplay::describeDial(const QString &context)
{
    QString push;
    switch (m_records(context).afterAnswer) {
    case ButtonRecord::AfterAnswer::Replace:
        push = tr("Replace the selection with the answer");
        break;
    case ButtonRecord::AfterAnswer::Insert:
        push = tr("Insert the answer after the selection");
        break;
    case ButtonRecord::AfterAnswer::Copy:
        push = tr("Copy the answer to the clipboard");
        break;
    case ButtonRecord::AfterAnswer::Window:
    case ButtonRecord::AfterAnswer::Review:
        push = tr("Answer the selection in a window");
        break;
    }
    emit triggersDescribed(context, {{QLatin1String("push"), push}});
}

QString KeyDisplay::dialIcon(const QString &action)
{
    auto icon = m_dialIcons.find(action);
    if (icon == m_dialIcons.end())
        icon = m_dialIcons.insert(action, KeyImages::pngDataUrl(KeyImages::artwork(action, 144)));
    return icon.value();
}
