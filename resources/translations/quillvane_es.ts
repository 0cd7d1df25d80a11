<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>Reinten&amp;tar</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ Continuar la conversación  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>Mostrar la respuesta anterior</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>Mostrar la respuesta siguiente</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>Pedir otra respuesta; esta se conserva</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
</context>
<context>
    <name>AnswerPane</name>
    <message>
        <source>Copy response to clipboard</source>
        <translation>Copiar la respuesta al portapapeles</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>Muestra u oculta lo que el modelo pensó antes de responder</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>Pensando…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>Razonamiento</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>&amp;Insertar debajo</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>&amp;Reemplazar la selección</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>Poner la respuesta en una línea nueva después del texto por el que se preguntó</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>Poner la respuesta en lugar del texto por el que se preguntó</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>Pegando la respuesta…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Cambios</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>Mostrar la respuesta como texto sin formato</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>Mostrar la respuesta con formato</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>Mostrar qué cambia la respuesta en el texto seleccionado: las palabras quitadas aparecen tachadas y las añadidas, subrayadas</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>quitado</translation>
    </message>
    <message>
        <source>added</source>
        <translation>nuevo</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>El texto tachado está en la selección pero no en la respuesta; el subrayado es nuevo en la respuesta. Un ¶ indica un salto de línea quitado o añadido.</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>Comparando…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>El modelo aún estaba pensando cuando terminó su respuesta: no llegó ninguna respuesta.</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>No llegó ninguna respuesta, solo el razonamiento. %1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>Sin respuesta. 😔 Vuelve a intentarlo o usa otro prompt</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>Dando formato a la respuesta…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>Trabajando…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>Prompt de esta tecla</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>Sin prompt</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>Reemplazar la selección por la respuesta</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>Insertar la respuesta tras la selección</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>Copiar la respuesta al portapapeles</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>Responder a la selección en una ventana</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>Construyendo vías neuronales...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>Iniciando el impulso cerebral...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>Sincronizando las sinapsis...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>Calentando las neuronas...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>Activando la materia gris...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>Encendiendo el motor cognitivo...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>Lanzando los cohetes del saber...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>Preparando el patio de juegos mental...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>Inicializando los algoritmos de IA...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>Preparando la red neuronal...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>Activando los modelos de aprendizaje automático...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>Sincronizando las matrices de IA...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>Cargando el motor de inteligencia artificial...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>Arrancando los sistemas centrales de IA...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>Calibrando los algoritmos de aprendizaje profundo...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>Poniendo en marcha los sistemas de computación cognitiva...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>El servicio informó de un error sin decir qué falló.</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>La respuesta superó los 16 MiB, así que el resto no se leyó.</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>La respuesta quedó incompleta: la conexión terminó antes de tiempo.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>La respuesta se cortó por el límite de longitud del servicio.</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>La respuesta se cortó por el filtro de contenido del servicio.</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>Puede que la respuesta esté incompleta: el servicio la terminó con el motivo «%1».</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>Puede que la respuesta esté incompleta: el servicio la terminó sin indicar que había acabado.</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>La dirección del servicio debe empezar por https:// o http://, por ejemplo %1.</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>La clave de API no se envía por http sin cifrar a %1. Usa https:// o ninguna clave.</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>Clave de API no válida; compruébala en %1.</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>La respuesta superó los 4 MiB, así que el resto no se leyó.</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 respondió, pero no con una lista de modelos. ¿Es la dirección de una API compatible con OpenAI (suele terminar en /v1)?</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>el llavero del sistema devolvió algo distinto de lo que recibió</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>el llavero del sistema no respondió a tiempo</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>No hay ningún prompt configurado; añade uno en los ajustes de Stream Deck.</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>El llavero del sistema aún no le ha dado a Quillvane su token o su clave de API, así que no se envió nada. Desbloquea el llavero y vuelve a pulsar la tecla.</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>La aplicación no aceptó la respuesta: no se pegó nada. Cópiala en su lugar.</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>En este sistema no se pueden enviar teclas: no se pegó nada. Copia la respuesta en su lugar.</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>La ventana de la que venía el texto no pasó a primer plano: no se pegó nada.</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>El texto seleccionado ha cambiado desde que se copió: no se pegó nada.</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>La ventana de la que venía el texto se ha cerrado: no se pegó nada.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>el llavero del sistema siguió bloqueado</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>ningún llavero del sistema responde en esta sesión</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>ningún llavero del sistema (Secret Service) responde en esta sesión</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>el llavero del sistema falló (%1)</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>esta versión de Quillvane no tiene llavero del sistema</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>Posible fallo de la IA; vuelve a intentarlo o contáctanos.</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>La respuesta superó los 4 MiB, así que el resto no se leyó.</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>Parte de la respuesta no era texto UTF-8; esos bytes se muestran como %1.</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>Token de API no válido; compruébalo en %1.</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>Pulsa Esc otra vez para descartar lo que has escrito.</translation>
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
        <translation>Cargando..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>Enviar prompt</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>No había texto seleccionado. Escríbelo o pégalo debajo del prompt y pulsa «Enviar prompt».</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>Quillvane no puede copiar la selección en este sistema. Abajo está el texto del portapapeles: revísalo y pulsa «Enviar prompt».</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>¡Respuesta copiada al portapapeles!</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>No había texto seleccionado. Escríbelo o pégalo donde está el cursor y pulsa «Enviar prompt».</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Detenido.</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>Respuesta</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>El servicio redirigió a otra dirección; la solicitud no se repitió allí.</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>El servicio dejó de responder, así que se canceló la solicitud. Vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>Error al transferir %1; el servidor respondió: %2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>El servicio tardó demasiado en responder, así que se canceló la solicitud. Vuelve a intentarlo.</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>no se proporcionó ningún llavero del sistema</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>el llavero del sistema no respondió antes de que el plugin terminara</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>Detalles</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>Mostrar u ocultar el mensaje completo</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>«Detalles» muestra el mensaje completo</translation>
    </message>
</context>
</TS>
