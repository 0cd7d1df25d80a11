// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"
#include "plugin/KeyFeedback.h"
#include "plugin/Presets.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// What the keys and the dials' parts of the touch strip show: the busy animation and the outcome
// of a key's requests (KeyFeedback, which the prompt runs tell), the prompt a dial is turned to,
// and what a dial's press does. A dial keeps the prompt it was turned to while it is off the
// screen (another page).
class KeyDisplay final : public QObject
{
    Q_OBJECT

public:
    // The registry's record of a placed key, by its context.
    using Records = std::function<ButtonRecord(const QString &context)>;

    explicit KeyDisplay(Records records, QObject *parent = nullptr);

    KeyFeedback &feedback() { return m_feedback; }
    // The host's language (as Presets::dialChoices takes it): a dial shows the presets in it.
    void setLanguage(const QString &language) { m_language = language; }

    // The key came onto the screen, or its settings changed: it shows what it is now.
    void appeared(const QString &context);
    void settingsChanged(const QString &context);
    void disappeared(const QString &context);

    // Turns a dial by ticks, either way; past either end it goes round to the other.
    void turn(const QString &context, int ticks);
    // The key as a press of its dial runs it: a preset turned to is sent as that preset.
    ButtonRecord asTurned(const QString &context) const;

signals:
    // What a key (not a dial) shows: an empty image is the manifest's.
    void imageChanged(const QString &context, const QString &image);
    void okShown(const QString &context);
    void alertShown(const QString &context);
    // What a dial's part of the strip shows, by the items of layouts/prompt.json.
    void feedbackChanged(const QString &context, const QJsonObject &feedback);
    // What the host says a dial's triggers do.
    void triggersDescribed(const QString &context, const QJsonObject &descriptions);

private:
    void keyImageChanged(const QString &context, const QString &image);
    void resultShown(const QString &context, bool ok);
    void showDial(const QString &context, const QString &detail = QString());
    void describeDial(const QString &context);
    QList<Preset> dialChoices(const ButtonRecord &record) const;
    int dialPosition(const QString &context, const ButtonRecord &record, const QList<Preset> &choices) const;
    QString dialIcon(const QString &action);

    Records m_records;
    KeyFeedback m_feedback;
    // The dials' icon for the touch strip, by action: the key's artwork.
    QHash<QString, QString> m_dialIcons;
    // The id of the preset each dial was turned to, by context; none: the key's own prompt.
    QHash<QString, QString> m_dialChoices;
    QString m_language;
};
