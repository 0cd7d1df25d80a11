// SPDX-License-Identifier: MIT
#include "api/ServiceSettings.h"

QString ServiceSettings::standingInstructions(const QString &own, AnswerLanguage rule, const QString &language)
{
    QString sentence;
    if (rule == AnswerLanguage::TextLanguage)
        sentence = QStringLiteral("Answer in the language of the text you are given.");
    else if (rule == AnswerLanguage::Named && !language.trimmed().isEmpty())
        sentence = QStringLiteral("Answer in %1.").arg(language.trimmed());
    const QString instructions = own.trimmed();
    if (sentence.isEmpty() || instructions.isEmpty())
        return instructions + sentence;
    return instructions + QLatin1Char('\n') + sentence;
}
