// SPDX-License-Identifier: MIT
#include "window/AnswerViewChoice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

namespace {

const QLatin1String kSegmentName("answerViewSegment");

} // namespace

AnswerViewChoice::AnswerViewChoice(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(this);
    const std::array<QString, 3> texts{tr("Plain"), tr("Formatted"), tr("Changes")};
    const std::array<QString, 3> tips{tr("Show the response as plain text"), tr("Show the response formatted"),
        tr("Show what the response changes in the selected text: removed words are struck through, "
           "added words underlined")};
    const std::array<const char *, 3> places{"first", "middle", "last"};
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        auto *segment = new QPushButton(texts.at(i));
        segment->setObjectName(kSegmentName);
        segment->setProperty("segment", QString::fromLatin1(places.at(i)));
        segment->setCheckable(true);
        segment->setToolTip(tips.at(i));
        segment->setCursor(Qt::PointingHandCursor);
        group->addButton(segment, int(i));
        row->addWidget(segment);
        m_buttons.at(i) = segment;
    }
    m_buttons.front()->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_chosen)
            m_chosen(AnswerView(id));
    });
    setChangesAvailable(false);
}

void AnswerViewChoice::setChosenHandler(Chosen chosen)
{
    m_chosen = std::move(chosen);
}

QPushButton *AnswerViewChoice::button(AnswerView view) const
{
    return m_buttons.at(std::size_t(view));
}

void AnswerViewChoice::setView(AnswerView view)
{
    button(view)->setChecked(true);
}

AnswerView AnswerViewChoice::view() const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return AnswerView(i);
    }
    return AnswerView::Plain;
}

// Without Changes, Formatted closes the row.
void AnswerViewChoice::setChangesAvailable(bool available)
{
    button(AnswerView::Changes)->setVisible(available);
    const QString place = QString::fromLatin1(available ? "middle" : "last");
    QPushButton *formatted = button(AnswerView::Formatted);
    if (formatted->property("segment").toString() != place) {
        formatted->setProperty("segment", place);
        // Property selectors of a style sheet are matched when a widget is polished.
        formatted->style()->unpolish(formatted);
        formatted->style()->polish(formatted);
    }
}

bool AnswerViewChoice::changesAvailable() const
{
    return !button(AnswerView::Changes)->isHidden();
}

QString AnswerViewChoice::styleSheet()
{
    return QStringLiteral(
        "\r\nQPushButton#answerViewSegment { font-size: 12px; color: #9DA9B5; background-color: #19232D;"
        " border: 1px solid #455364; border-radius: 0px; padding: 1px 10px; min-width: 0px; }"
        "\r\nQPushButton#answerViewSegment[segment=\"first\"] { border-top-left-radius: 4px;"
        " border-bottom-left-radius: 4px; }"
        "\r\nQPushButton#answerViewSegment[segment=\"middle\"], QPushButton#answerViewSegment[segment=\"last\"]"
        " { border-left: none; }"
        "\r\nQPushButton#answerViewSegment[segment=\"last\"] { border-top-right-radius: 4px;"
        " border-bottom-right-radius: 4px; }"
        "\r\nQPushButton#answerViewSegment:checked { color: #E0E1E3; background-color: #26486B;"
        " border-bottom: 2px solid #259AE9; }"
        "\r\nQPushButton#answerViewSegment:hover, QPushButton#answerViewSegment:focus { color: #E0E1E3; }\r\n");
}
