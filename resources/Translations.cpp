// SPDX-License-Identifier: MIT
#include "resources/Translations.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Where qt_add_translations and the resource list put the compiled files.
const QLatin1String kFolder(":/i18n/");

} // namespace

Translations::Translations(const QString &hostLanguage)
    : m_language(languageFor(hostLanguage))
{
    if (m_language.isEmpty())
        return;
    if (m_own.load(QStringLiteral("quillvane_") + m_language, kFolder))
        QCoreApplication::installTranslator(&m_own);
    else
        qWarning() << "No translation of Quillvane for" << m_language;
    // Qt's own are optional: a build without them shows its few standard texts in English.
    if (m_qt.load(QStringLiteral("qtbase_") + m_language, kFolder))
        QCoreApplication::installTranslator(&m_qt);
}

Translations::~Translations()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_own);
}

QStringList Translations::languages()
{
    return {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
}

// The Stream Deck application sends "zh_CN" and "zh_TW"; other hosts may send a BCP 47 tag.
QString Translations::languageFor(const QString &hostLanguage)
{
    const QStringList parts
        = hostLanguage.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    const QString language = parts.value(0);
    if (language == QLatin1String("zh")) {
        static const QStringList traditional{
            QStringLiteral("tw"), QStringLiteral("hk"), QStringLiteral("mo"), QStringLiteral("hant")};
        return parts.size() > 1 && traditional.contains(parts.at(1)) ? QStringLiteral("zh_TW")
                                                                     : QStringLiteral("zh_CN");
    }
    return languages().contains(language) ? language : QString();
}

QString Translations::language() const
{
    return m_language;
}
