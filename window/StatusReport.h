// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QMovie;
class StatusLine;

// What the window says of itself under the answer: the status line and the loader beside it. The
// only writer of either, so a warning can give back what it covered: the text, its colour and
// whether the line was shown. The window lays out loader() and line(); their lifetime is the
// window's, the animation's is this object's.
class StatusReport final
{
public:
    enum class Tone {
        Normal,
        Error,
    };

    StatusReport();
    ~StatusReport();

    StatusReport(const StatusReport &) = delete;
    StatusReport &operator=(const StatusReport &) = delete;

    QLabel *loader() const { return m_loader; }
    StatusLine *line() const { return m_line; }

    // Shows text in tone.
    void say(const QString &text, Tone tone);
    // Each of these changes only what it names.
    void setText(const QString &text);
    void setTone(Tone tone);
    void setShown(bool shown);

    // A word that lasts until withdrawWarning(), which shows again what was there, unless
    // something else has been said since.
    void warn(const QString &text);
    void withdrawWarning();

    // The loader turns, with the phrase on the line; it animates only while its window is on screen.
    void startLoading(const QString &phrase);
    void stopLoading();
    // The window went off screen, or came back.
    void pauseLoader();
    void resumeLoader();
    // The line keeps its height with nothing on it.
    void keepHeightWhenEmpty();

private:
    struct Shown
    {
        QString text;
        QString styleSheet;
        bool hidden = true;
    };

    StatusLine *m_line = nullptr;
    QLabel *m_loader = nullptr;
    std::unique_ptr<QMovie> m_loaderMovie;
    QString m_warning;
    std::optional<Shown> m_beforeWarning;
};
