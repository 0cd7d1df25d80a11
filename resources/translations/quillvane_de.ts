<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ Unterhaltung fortsetzen  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>Vorherige Antwort anzeigen</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>Nächste Antwort anzeigen</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>Erneut nach einer anderen Antwort fragen; diese bleibt erhalten</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>AnswerPane</name>
    <message>
        <source>Copy response to clipboard</source>
        <translation>Antwort in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>Zeigt oder verbirgt, was das Modell vor der Antwort überlegt hat</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>Denkt nach…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>Überlegungen</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>Nach der Auswahl e&amp;infügen</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>Auswahl e&amp;rsetzen</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>Antwort in einer neuen Zeile nach dem Text einfügen, zu dem gefragt wurde</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>Antwort an die Stelle des Textes setzen, zu dem gefragt wurde</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>Antwort wird eingefügt…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>Formatiert</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Änderungen</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>Antwort als reinen Text anzeigen</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>Antwort formatiert anzeigen</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>Anzeigen, was die Antwort am markierten Text ändert: Entfernte Wörter sind durchgestrichen, hinzugefügte unterstrichen</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>added</source>
        <translation>neu</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>Durchgestrichener Text steht in der Auswahl, aber nicht in der Antwort; unterstrichener Text ist neu in der Antwort. Ein ¶ steht für einen entfernten oder hinzugefügten Zeilenumbruch.</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>Wird verglichen…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>Das Modell dachte noch nach, als seine Antwort endete: Es kam keine Antwort.</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>Es kam keine Antwort, nur Überlegungen. %1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>Keine Antwort. 😔 Bitte versuchen Sie es erneut oder mit einem anderen Prompt</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>Die Antwort wird formatiert…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>In Arbeit…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>Prompt dieser Taste</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>Kein Prompt</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>Auswahl durch die Antwort ersetzen</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>Antwort nach der Auswahl einfügen</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>Antwort in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>Auswahl im Fenster beantworten</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>Neuronale Bahnen werden gebaut...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>Gehirn-Boost startet...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>Synapsen werden synchronisiert...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>Gehirnzellen werden aufgewärmt...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>Graue Zellen werden aktiviert...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>Denkmotor wird gezündet...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>Wissensraketen starten...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>Gedankenspielplatz wird vorbereitet...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>KI-Algorithmen werden initialisiert...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>Neuronales Netz wird vorbereitet...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>Machine-Learning-Modelle werden aktiviert...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>KI-Matrizen werden synchronisiert...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>KI-Motor wird aufgeladen...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>KI-Kernsysteme fahren hoch...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>Deep-Learning-Algorithmen werden kalibriert...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>Kognitive Rechensysteme werden zugeschaltet...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>Der Dienst hat einen Fehler gemeldet, ohne zu sagen, was schiefging.</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>Die Antwort war größer als 16 MiB, der Rest wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>Die Antwort ist unvollständig: Die Verbindung endete vorzeitig.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>Die Antwort wurde durch die Längenbegrenzung des Dienstes abgeschnitten.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>Die Antwort wurde durch den Inhaltsfilter des Dienstes abgeschnitten.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>Die Antwort ist womöglich unvollständig: Der Dienst beendete sie mit dem Grund „%1“.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>Die Antwort ist womöglich unvollständig: Der Dienst beendete sie, ohne sie als fertig zu melden.</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>Die Adresse des Dienstes muss mit https:// oder http:// beginnen, zum Beispiel %1.</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>Der API-Schlüssel wird nicht über unverschlüsseltes http an %1 gesendet. Verwenden Sie https:// oder keinen Schlüssel.</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>Ungültiger API-Schlüssel. Bitte prüfen Sie ihn bei %1.</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>Die Antwort war größer als 4 MiB, der Rest wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 hat geantwortet, aber nicht mit einer Liste von Modellen. Ist das die Adresse einer OpenAI-kompatiblen API (oft mit /v1 am Ende)?</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>der Schlüsselbund des Systems gab etwas anderes zurück, als er bekommen hatte</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>der Schlüsselbund des Systems hat nicht rechtzeitig geantwortet</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>Kein Prompt eingerichtet. Bitte fügen Sie in den Stream-Deck-Einstellungen einen hinzu.</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>Der Schlüsselbund des Systems hat Quillvane das API-Token oder den API-Schlüssel noch nicht gegeben, daher wurde nichts gesendet. Entsperren Sie den Schlüsselbund und drücken Sie die Taste dann erneut.</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>Die App hat die Antwort nicht angenommen: Es wurde nichts eingefügt. Kopieren Sie sie stattdessen.</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>Auf diesem System lassen sich keine Tasten senden: Es wurde nichts eingefügt. Kopieren Sie stattdessen die Antwort.</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>Das Fenster, aus dem der Text stammt, kam nicht in den Vordergrund: Es wurde nichts eingefügt.</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>Der ausgewählte Text hat sich geändert, seit er kopiert wurde: Es wurde nichts eingefügt.</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>Das Fenster, aus dem der Text stammt, wurde geschlossen: Es wurde nichts eingefügt.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>der Schlüsselbund des Systems blieb gesperrt</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>in dieser Sitzung antwortet kein Schlüsselbund des Systems</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>in dieser Sitzung antwortet kein Schlüsselbund des Systems (Secret Service)</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>der Schlüsselbund des Systems meldete einen Fehler (%1)</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>dieser Build von Quillvane hat keinen Schlüsselbund des Systems</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>Möglicherweise ein Fehler der KI. Bitte versuchen Sie es erneut oder kontaktieren Sie uns.</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>Die Antwort war größer als 4 MiB, der Rest wurde nicht gelesen.</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>Ein Teil der Antwort war kein UTF-8-Text; diese Bytes werden als %1 angezeigt.</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>Ungültiges API-Token. Bitte prüfen Sie es bei %1.</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>Drücken Sie erneut Esc, um Ihre Eingabe zu verwerfen.</translation>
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
        <translation>Wird geladen..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>Prompt senden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>Es war kein Text markiert. Tippen oder fügen Sie ihn unter dem Prompt ein und drücken Sie dann „Prompt senden“.</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>Quillvane kann die Auswahl auf diesem System nicht kopieren. Unten steht der Text aus der Zwischenablage: Prüfen Sie ihn und drücken Sie dann „Prompt senden“.</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>Antwort in die Zwischenablage kopiert!</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>Es war kein Text markiert. Tippen oder fügen Sie ihn an der Einfügemarke ein und drücken Sie dann „Prompt senden“.</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Angehalten.</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>Antwort</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>Der Dienst hat auf eine andere Adresse umgeleitet; die Anfrage wurde dort nicht wiederholt.</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>Der Dienst hat nicht mehr geantwortet, daher wurde die Anfrage beendet. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>Fehler beim Übertragen von %1 – Antwort des Servers: %2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>Der Dienst hat zu lange für die Antwort gebraucht, daher wurde die Anfrage beendet. Bitte versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>es wurde kein Schlüsselbund des Systems übergeben</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>der Schlüsselbund des Systems hat nicht geantwortet, bevor das Plugin endete</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>Die ganze Meldung zeigen oder ausblenden</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>„Details“ zeigt die ganze Meldung</translation>
    </message>
</context>
</TS>
