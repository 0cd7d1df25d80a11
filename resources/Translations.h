// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The program's texts in the host's language: its own translations and Qt's (the message box's
// buttons, the editors' context menus), both compiled in. Installed on the application for as long
// as the object lives; English, the language of the sources, needs none.
class Translations final
{
public:
    explicit Translations(const QString &hostLanguage);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // The languages the Stream Deck application speaks besides English, named as it names them
    // ("de", "zh_CN") and as the translation files are.
    static QStringList languages();
    // One of languages() for what a host says ("de", "ja-JP", "zh_Hant"); empty for English and
    // for a language the program does not speak.
    static QString languageFor(const QString &hostLanguage);

    // The language in use: one of languages(), or empty for English.
    QString language() const;

private:
    QString m_language;
    QTranslator m_own;
    QTranslator m_qt;
};
