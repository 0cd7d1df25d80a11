// SPDX-License-Identifier: MIT
#include "window/StatusReport.h"

#include "window/StatusLine.h"

#include <QLabel>
#include <QMovie>

namespace {

constexpr int kLoaderSize = 30;

const QLatin1String kNormalStatusStyle("QLabel { color: #E0E1E3 }");
const QLatin1String kErrorStatusStyle("QLabel { color: #FFD700 }");

} // namespace

StatusReport::StatusReport()
    : m_line(new StatusLine)
    , m_loader(new QLabel)
    , m_loaderMovie(std::make_unique<QMovie>(QStringLiteral(":/resources/loader.gif")))
{
    m_loaderMovie->setScaledSize(QSize(kLoaderSize, kLoaderSize));
    m_loader->setFixedHeight(kLoaderSize);
    m_loader->setMovie(m_loaderMovie.get());
    m_loader->setHidden(true);
    m_line->setHidden(true);
}

StatusReport::~StatusReport()
{
    // Only the movie is touched here: the line and the loader are never deleted by this object.
    m_loaderMovie->stop();
}

void StatusReport::say(const QString &text, Tone tone)
{
    setTone(tone);
    setText(text);
    setShown(true);
}

void StatusReport::setText(const QString &text)
{
    m_line->setText(text);
}

void StatusReport::setTone(Tone tone)
{
    m_line->setStyleSheet(tone == Tone::Error ? kErrorStatusStyle : kNormalStatusStyle);
}

void StatusReport::setShown(bool shown)
{
    // setHidden() goes through the virtual setVisible(), so StatusLine hides its inner label along
    // with itself.
    m_line->setHidden(!shown);
}

void StatusReport::warn(const QString &text)
{
    // Taken before say() overwrites all three. isHidden() is the line's own flag, so a line that
    // is merely in an off-screen window is not saved as hidden.
    m_beforeWarning = Shown{m_line->text(), m_line->styleSheet(), m_line->isHidden()};
    m_warning = text;
    say(text, Tone::Normal);
}

void StatusReport::withdrawWarning()
{
    // Emptied as it is read, so a second withdrawal does nothing. If a warning covered "Stopped."
    // and setText() has since put an error there, the texts differ and the error stays.
    const std::optional<Shown> before = std::exchange(m_beforeWarning, std::nullopt);
    if (!before || m_line->text() != m_warning)
        return;
    m_line->setText(before->text);
    m_line->setStyleSheet(before->styleSheet);
    m_line->setHidden(before->hidden);
}

void StatusReport::startLoading(const QString &phrase)
{
    setText(phrase);
    setTone(Tone::Normal);
    // Cleared even when the window is off screen: resumeLoader() reads this flag to know that
    // loading is still under way.
    m_loader->setHidden(false);
    setShown(true);
    // A window sending off screen animates once it is shown (resumeLoader).
    if (m_loader->window()->isVisible())
        m_loaderMovie->start();
}

void StatusReport::stopLoading()
{
    m_loaderMovie->stop();
    // From here resumeLoader() leaves the movie stopped, until the next startLoading().
    m_loader->setHidden(true);
}

// A hidden window has no loader to show; its animation would only keep the timer busy.
void StatusReport::pauseLoader()
{
    m_loaderMovie->stop();
}

void StatusReport::resumeLoader()
{
    // Hiding the window leaves this flag alone, so it tells a paused loader from one that has
    // finished.
    if (!m_loader->isHidden())
        m_loaderMovie->start();
}

// The loader and the status going as the answer completes must not make the boxes above jump.
void StatusReport::keepHeightWhenEmpty()
{
    for (QWidget *widget : {static_cast<QWidget *>(m_loader), static_cast<QWidget *>(m_line)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}
