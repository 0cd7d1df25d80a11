// SPDX-License-Identifier: MIT
#include "window/LoadingPhrase.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdlib>
#include <iterator>

namespace {

// Translated when shown, in the language the program speaks then.
const char *const kLoadingPhrases[] = {
    QT_TRANSLATE_NOOP("LoadingPhrase", "Loading..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Building neural pathways..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Commencing brain boost..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Syncing the synapses..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Warming up the brain cells..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Activating the gray matter..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Sparking the cognitive engine..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Launching the knowledge rockets..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Preparing the mental playground..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Initializing the AI algorithms..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Preparing the neural network..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Activating the machine learning models..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Syncing the AI matrices..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Charging the artificial intelligence engine..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Bootstrapping the AI core systems..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Calibrating the deep learning algorithms..."),
    QT_TRANSLATE_NOOP("LoadingPhrase", "Engaging the cognitive computing systems..."),
};

} // namespace

// Draws one table entry by a freshly seeded std::rand and translates it at that moment, so a later
// language change does not alter a phrase already returned.
QString LoadingPhrase::pick()
{
    // Unseeded, std::rand would give the same sequence in every run. Seeding on each call also
    // restarts the sequence for other code that draws from the same generator.
    std::srand(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() / 1000));
    // The remainder keeps the index inside the table whatever its length: with 17 phrases, a draw
    // of 40 gives index 6, "Sparking the cognitive engine...". The context must match the one in
    // the table's QT_TRANSLATE_NOOP entries, or the lookup finds no translation and returns the
    // English text.
    return QCoreApplication::translate("LoadingPhrase", kLoadingPhrases[std::rand() % std::size(kLoadingPhrases)]);
}
