// SPDX-License-Identifier: MIT
#include "window/ResponseHeader.h"

#include "window/AnswerControls.h"
#include "window/AnswerPane.h"
#include "window/AnswerViewChoice.h"
#include "window/ChangesLegend.h"
#include "window/CustomQLabel.h"
#include "window/WindowLook.h"

#include <QHBoxLayout>

namespace {

constexpr int kSpacerStretch = 99;

} // namespace

QHBoxLayout *ResponseHeader::build(const AnswerPane &pane, const AnswerControls &controls)
{
    // Made without a parent: the caller has to add it to a layout of its own.
    auto *header = new QHBoxLayout;
    header->addWidget(WindowLook::heading(tr("Response")));
    header->addWidget(pane.copyLabel());
    header->addWidget(pane.viewChoice());
    // Takes the free width, so the order of these calls is the order on screen: what is added
    // before it stays left.
    header->addStretch(kSpacerStretch);
    controls.addTo(header);
    header->addWidget(pane.legend());
    return header;
}
