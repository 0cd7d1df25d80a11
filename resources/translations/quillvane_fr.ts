<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>Réess&amp;ayer</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ Poursuivre la conversation  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>Afficher la réponse précédente</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>Afficher la réponse suivante</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>Redemander une autre réponse ; celle-ci est conservée</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
<context>
    <name>AnswerPane</name>
    <message>
        <source>Copy response to clipboard</source>
        <translation>Copier la réponse dans le presse-papiers</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>Afficher ou masquer ce que le modèle a pensé avant de répondre</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>Réflexion…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>Réflexion</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>&amp;Insérer à la suite</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>&amp;Remplacer la sélection</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>Placer la réponse sur une nouvelle ligne après le texte sur lequel portait la question</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>Mettre la réponse à la place du texte sur lequel portait la question</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>Collage de la réponse…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>Formaté</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Modifications</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>Afficher la réponse en texte brut</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>Afficher la réponse mise en forme</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>Montrer ce que la réponse change dans le texte sélectionné : les mots retirés sont barrés, les mots ajoutés soulignés</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>retiré</translation>
    </message>
    <message>
        <source>added</source>
        <translation>ajouté</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>Le texte barré figure dans la sélection mais pas dans la réponse ; le texte souligné est nouveau dans la réponse. Un ¶ représente un saut de ligne retiré ou ajouté.</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>Comparaison en cours…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>Le modèle réfléchissait encore quand sa réponse s&apos;est arrêtée : aucune réponse n&apos;est venue.</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>Aucune réponse, seulement la réflexion. %1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>Aucune réponse. 😔 Réessayez ou utilisez un autre prompt</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>Mise en forme de la réponse…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>En cours…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>Prompt de cette touche</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>Aucun prompt</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>Remplacer la sélection par la réponse</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>Insérer la réponse après la sélection</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>Copier la réponse dans le presse-papiers</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>Répondre à la sélection dans une fenêtre</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>Construction des voies neuronales...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>Lancement du boost cérébral...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>Synchronisation des synapses...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>Échauffement des neurones...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>Activation de la matière grise...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>Allumage du moteur cognitif...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>Lancement des fusées du savoir...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>Préparation du terrain de jeu mental...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>Initialisation des algorithmes d&apos;IA...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>Préparation du réseau neuronal...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>Activation des modèles d&apos;apprentissage automatique...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>Synchronisation des matrices d&apos;IA...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>Recharge du moteur d&apos;intelligence artificielle...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>Démarrage des systèmes centraux de l&apos;IA...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>Calibrage des algorithmes d&apos;apprentissage profond...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>Mise en route des systèmes de calcul cognitif...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>Le service a signalé une erreur sans dire ce qui n&apos;allait pas.</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>La réponse dépassait 16 Mio, la suite n&apos;a pas été lue.</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>La réponse est incomplète : la connexion s&apos;est terminée avant la fin.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>La réponse a été tronquée par la limite de longueur du service.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>La réponse a été tronquée par le filtre de contenu du service.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>La réponse est peut-être incomplète : le service l&apos;a terminée avec le motif « %1 ».</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>La réponse est peut-être incomplète : le service l&apos;a terminée sans indiquer qu&apos;elle était finie.</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>L&apos;adresse du service doit commencer par https:// ou http://, par exemple %1.</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>La clé d&apos;API n&apos;est pas envoyée en http non chiffré à %1. Utilisez https:// ou aucune clé.</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>Clé d&apos;API non valide, vérifiez-la auprès de %1.</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>La réponse dépassait 4 Mio, la suite n&apos;a pas été lue.</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 a répondu, mais pas avec une liste de modèles. Est-ce l&apos;adresse d&apos;une API compatible OpenAI (souvent terminée par /v1) ?</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>le trousseau du système a rendu autre chose que ce qu&apos;il avait reçu</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>le trousseau du système n&apos;a pas répondu à temps</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>Aucun prompt configuré, ajoutez-en un dans les réglages de Stream Deck.</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>Le trousseau du système n&apos;a pas encore donné à Quillvane son jeton ou sa clé d&apos;API : rien n&apos;a été envoyé. Déverrouillez le trousseau, puis appuyez de nouveau sur la touche.</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>L&apos;application n&apos;a pas accepté la réponse : rien n&apos;a été collé. Copiez-la plutôt.</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>Ce système ne permet pas d&apos;envoyer des touches : rien n&apos;a été collé. Copiez plutôt la réponse.</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>La fenêtre d&apos;où vient le texte n&apos;est pas passée au premier plan : rien n&apos;a été collé.</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>Le texte sélectionné a changé depuis sa copie : rien n&apos;a été collé.</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>La fenêtre d&apos;où vient le texte a été fermée : rien n&apos;a été collé.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>le trousseau du système est resté verrouillé</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>aucun trousseau du système ne répond dans cette session</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>aucun trousseau du système (Secret Service) ne répond dans cette session</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>le trousseau du système a échoué (%1)</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>cette version de Quillvane n&apos;a pas de trousseau du système</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>Possible défaillance de l&apos;IA, réessayez ou contactez-nous.</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>La réponse dépassait 4 Mio, la suite n&apos;a pas été lue.</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>Une partie de la réponse n&apos;était pas du texte UTF-8 ; ces octets sont affichés comme %1.</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>Jeton d&apos;API non valide, vérifiez-le auprès de %1.</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>Appuyez de nouveau sur Échap pour abandonner votre saisie.</translation>
    </message>
    <message>
        <source>AI Quillvane</source>
        <translation>AI Quillvane</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>Loading..</source>
        <translation>Chargement..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>Envoyer le prompt</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>Aucun texte n&apos;était sélectionné. Saisissez-le ou collez-le sous le prompt, puis appuyez sur « Envoyer le prompt ».</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>Quillvane ne peut pas copier la sélection sur ce système. Le texte du presse-papiers est ci-dessous : vérifiez-le, puis appuyez sur « Envoyer le prompt ».</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>Réponse copiée dans le presse-papiers !</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>Aucun texte n&apos;était sélectionné. Saisissez-le ou collez-le à l&apos;emplacement du curseur, puis appuyez sur « Envoyer le prompt ».</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Arrêté.</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>Réponse</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>Le service a redirigé vers une autre adresse ; la requête n&apos;y a pas été renvoyée.</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>Le service ne répondait plus, la requête a donc été arrêtée. Réessayez.</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>Erreur lors du transfert de %1 - le serveur a répondu : %2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>Le service a mis trop de temps à répondre, la requête a donc été arrêtée. Réessayez.</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>aucun trousseau du système n&apos;a été fourni</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>le trousseau du système n&apos;a pas répondu avant la fin du plugin</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>Afficher ou masquer le message entier</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>« Détails » affiche le message entier</translation>
    </message>
</context>
</TS>
