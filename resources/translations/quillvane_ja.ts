<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>AnswerControls</name>
    <message>
        <source>&amp;Try again</source>
        <translation>もう一度試す(&amp;T)</translation>
    </message>
    <message>
        <source>  ✨ Continue Conversation  </source>
        <translation>  ✨ 会話を続ける  </translation>
    </message>
    <message>
        <source>Show the previous answer</source>
        <translation>前の回答を表示</translation>
    </message>
    <message>
        <source>Show the next answer</source>
        <translation>次の回答を表示</translation>
    </message>
    <message>
        <source>Ask again for another answer; this one is kept</source>
        <translation>もう一度尋ねて別の回答を得ます。この回答も残ります</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
</context>
<context>
    <name>AnswerPane</name>
    <message>
        <source>Copy response to clipboard</source>
        <translation>回答をクリップボードにコピー</translation>
    </message>
    <message>
        <source>Show or hide what the model thought before answering</source>
        <translation>モデルが回答前に考えた内容を表示または非表示にします</translation>
    </message>
    <message>
        <source>Thinking…</source>
        <translation>考え中…</translation>
    </message>
    <message>
        <source>Thinking</source>
        <translation>思考</translation>
    </message>
</context>
<context>
    <name>AnswerPlacing</name>
    <message>
        <source>&amp;Insert after selection</source>
        <translation>選択範囲の後に挿入(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Replace selection</source>
        <translation>選択範囲を置き換え(&amp;R)</translation>
    </message>
    <message>
        <source>Put the answer on a new line after the text it was asked about</source>
        <translation>質問した対象のテキストの後に、新しい行で回答を入れます</translation>
    </message>
    <message>
        <source>Put the answer in place of the text it was asked about</source>
        <translation>質問した対象のテキストを回答で置き換えます</translation>
    </message>
    <message>
        <source>Pasting the answer…</source>
        <translation>回答を貼り付け中…</translation>
    </message>
</context>
<context>
    <name>AnswerViewChoice</name>
    <message>
        <source>Plain</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Formatted</source>
        <translation>書式付き</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>変更点</translation>
    </message>
    <message>
        <source>Show the response as plain text</source>
        <translation>回答をプレーンテキストで表示</translation>
    </message>
    <message>
        <source>Show the response formatted</source>
        <translation>回答を書式付きで表示</translation>
    </message>
    <message>
        <source>Show what the response changes in the selected text: removed words are struck through, added words underlined</source>
        <translation>選択したテキストを回答がどう変えるかを表示します。削除された語には取り消し線、追加された語には下線が付きます</translation>
    </message>
</context>
<context>
    <name>ChangesLegend</name>
    <message>
        <source>removed</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>added</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>Struck-through text is in the selection but not in the response; underlined text is new in the response. A ¶ stands for a line break removed or added.</source>
        <translation>取り消し線のテキストは選択範囲にあって回答にないもの、下線のテキストは回答で新たに加わったものです。¶ は削除または追加された改行を表します。</translation>
    </message>
</context>
<context>
    <name>ChangesView</name>
    <message>
        <source>Comparing…</source>
        <translation>比較しています…</translation>
    </message>
</context>
<context>
    <name>FailureNote</name>
    <message>
        <source>The model was still thinking when its reply ended: no answer came.</source>
        <translation>応答が終わったとき、モデルはまだ考え中でした。回答はありません。</translation>
    </message>
    <message>
        <source>No answer came, only thinking. %1</source>
        <translation>回答はなく、思考だけでした。%1</translation>
    </message>
    <message>
        <source>No response. 😔 Please try again or use a different prompt</source>
        <translation>回答がありません。😔 もう一度試すか、別のプロンプトを使ってください</translation>
    </message>
</context>
<context>
    <name>FormattedAnswerView</name>
    <message>
        <source>Formatting the answer…</source>
        <translation>回答を整形しています…</translation>
    </message>
</context>
<context>
    <name>KeyDisplay</name>
    <message>
        <source>Working…</source>
        <translation>処理中…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>This key&apos;s prompt</source>
        <translation>このキーのプロンプト</translation>
    </message>
    <message>
        <source>No prompt</source>
        <translation>プロンプトなし</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Replace the selection with the answer</source>
        <translation>選択範囲を回答で置き換える</translation>
    </message>
    <message>
        <source>Insert the answer after the selection</source>
        <translation>選択範囲の後に回答を挿入</translation>
    </message>
    <message>
        <source>Copy the answer to the clipboard</source>
        <translation>回答をクリップボードにコピー</translation>
    </message>
    <message>
        <source>Answer the selection in a window</source>
        <translation>選択範囲への回答をウィンドウに表示</translation>
    </message>
</context>
<context>
    <name>LoadingPhrase</name>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Building neural pathways...</source>
        <translation>神経回路を構築中...</translation>
    </message>
    <message>
        <source>Commencing brain boost...</source>
        <translation>頭脳ブースト開始...</translation>
    </message>
    <message>
        <source>Syncing the synapses...</source>
        <translation>シナプスを同期中...</translation>
    </message>
    <message>
        <source>Warming up the brain cells...</source>
        <translation>脳細胞をウォームアップ中...</translation>
    </message>
    <message>
        <source>Activating the gray matter...</source>
        <translation>灰白質を起動中...</translation>
    </message>
    <message>
        <source>Sparking the cognitive engine...</source>
        <translation>思考エンジンに点火中...</translation>
    </message>
    <message>
        <source>Launching the knowledge rockets...</source>
        <translation>知識ロケットを発射中...</translation>
    </message>
    <message>
        <source>Preparing the mental playground...</source>
        <translation>思考の遊び場を準備中...</translation>
    </message>
    <message>
        <source>Initializing the AI algorithms...</source>
        <translation>AI アルゴリズムを初期化中...</translation>
    </message>
    <message>
        <source>Preparing the neural network...</source>
        <translation>ニューラルネットワークを準備中...</translation>
    </message>
    <message>
        <source>Activating the machine learning models...</source>
        <translation>機械学習モデルを起動中...</translation>
    </message>
    <message>
        <source>Syncing the AI matrices...</source>
        <translation>AI マトリックスを同期中...</translation>
    </message>
    <message>
        <source>Charging the artificial intelligence engine...</source>
        <translation>人工知能エンジンを充電中...</translation>
    </message>
    <message>
        <source>Bootstrapping the AI core systems...</source>
        <translation>AI コアシステムを起動中...</translation>
    </message>
    <message>
        <source>Calibrating the deep learning algorithms...</source>
        <translation>ディープラーニングのアルゴリズムを調整中...</translation>
    </message>
    <message>
        <source>Engaging the cognitive computing systems...</source>
        <translation>コグニティブ・コンピューティングを始動中...</translation>
    </message>
</context>
<context>
    <name>OpenAiApi</name>
    <message>
        <source>The service reported an error without saying what went wrong.</source>
        <translation>サービスがエラーを返しましたが、原因は示されませんでした。</translation>
    </message>
    <message>
        <source>The answer passed 16 MiB, so the rest was not read.</source>
        <translation>回答が 16 MiB を超えたため、残りは読み込みませんでした。</translation>
    </message>
    <message>
        <source>The answer was cut short: the connection ended before it was complete.</source>
        <translation>回答が途中で切れました。完了する前に接続が終了しました。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s length limit.</source>
        <translation>サービスの長さ制限により、回答が途中で切れました。</translation>
    </message>
    <message>
        <source>The answer was cut short by the service&apos;s content filter.</source>
        <translation>サービスのコンテンツフィルターにより、回答が途中で切れました。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it with the reason &quot;%1&quot;.</source>
        <translation>回答が不完全な可能性があります。サービスは理由「%1」で終了しました。</translation>
    </message>
    <message>
        <source>The answer may be incomplete: the service ended it without saying it was finished.</source>
        <translation>回答が不完全な可能性があります。サービスは完了を示さずに終了しました。</translation>
    </message>
</context>
<context>
    <name>OpenAiEndpoint</name>
    <message>
        <source>The service address must begin with https:// or http://, for example %1.</source>
        <translation>サービスのアドレスは https:// または http:// で始めてください（例: %1）。</translation>
    </message>
    <message>
        <source>The API key is not sent over plain http to %1. Use https://, or no key.</source>
        <translation>API キーは暗号化されない http では %1 に送信しません。https:// を使うか、キーを空にしてください。</translation>
    </message>
    <message>
        <source>Invalid API key, please check it against %1.</source>
        <translation>API キーが無効です。%1 で確認してください。</translation>
    </message>
</context>
<context>
    <name>OpenAiModelsCheck</name>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答が 4 MiB を超えたため、残りは読み込みませんでした。</translation>
    </message>
    <message>
        <source>%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often ending in /v1)?</source>
        <translation>%1 は応答しましたが、モデルの一覧ではありませんでした。OpenAI 互換 API のアドレス（多くは /v1 で終わる）ですか？</translation>
    </message>
</context>
<context>
    <name>PluginSecrets</name>
    <message>
        <source>the system keychain gave back something else than it was given</source>
        <translation>システムのキーチェーンが、渡したものと異なるものを返しました</translation>
    </message>
    <message>
        <source>the system keychain did not answer in time</source>
        <translation>システムのキーチェーンが時間内に応答しませんでした</translation>
    </message>
</context>
<context>
    <name>PromptRun</name>
    <message>
        <source>No prompt configured, please add one in the Stream Deck settings.</source>
        <translation>プロンプトが設定されていません。Stream Deck の設定で追加してください。</translation>
    </message>
    <message>
        <source>The system keychain has not given Quillvane its API token or API key yet, so nothing was sent. Unlock the keychain, then press the key again.</source>
        <translation>システムのキーチェーンがまだ Quillvane に API トークンまたは API キーを渡していないため、何も送信されませんでした。キーチェーンのロックを解除してから、もう一度キーを押してください。</translation>
    </message>
    <message>
        <source>The application did not take the answer: nothing was pasted. Copy it instead.</source>
        <translation>アプリが回答を受け付けなかったため、何も貼り付けていません。代わりにコピーしてください。</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.</source>
        <translation>このシステムではキーを送信できないため、何も貼り付けていません。代わりに回答をコピーしてください。</translation>
    </message>
    <message>
        <source>The window the text came from did not come to the front: nothing was pasted.</source>
        <translation>テキストの取得元のウィンドウが前面に来なかったため、何も貼り付けていません。</translation>
    </message>
    <message>
        <source>The selected text has changed since it was copied: nothing was pasted.</source>
        <translation>選択したテキストがコピー後に変わったため、何も貼り付けていません。</translation>
    </message>
    <message>
        <source>The window the text came from has closed: nothing was pasted.</source>
        <translation>テキストの取得元のウィンドウが閉じられたため、何も貼り付けていません。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the system keychain stayed locked</source>
        <translation>システムのキーチェーンがロックされたままでした</translation>
    </message>
    <message>
        <source>no system keychain answers in this session</source>
        <translation>このセッションで応答するシステムのキーチェーンがありません</translation>
    </message>
    <message>
        <source>no system keychain (Secret Service) answers in this session</source>
        <translation>このセッションで応答するシステムのキーチェーン (Secret Service) がありません</translation>
    </message>
    <message>
        <source>the system keychain failed (%1)</source>
        <translation>システムのキーチェーンでエラーが発生しました (%1)</translation>
    </message>
    <message>
        <source>this build of Quillvane has no system keychain</source>
        <translation>この Quillvane のビルドにはシステムのキーチェーンがありません</translation>
    </message>
</context>
<context>
    <name>QuillvaneApi</name>
    <message>
        <source>Possible AI failure, please try again or contact us.</source>
        <translation>AI の不具合の可能性があります。もう一度お試しいただくか、お問い合わせください。</translation>
    </message>
    <message>
        <source>The answer passed 4 MiB, so the rest was not read.</source>
        <translation>回答が 4 MiB を超えたため、残りは読み込みませんでした。</translation>
    </message>
    <message>
        <source>Part of the answer was not UTF-8 text; those bytes are shown as %1.</source>
        <translation>回答の一部が UTF-8 テキストではありませんでした。そのバイトは %1 と表示されます。</translation>
    </message>
    <message>
        <source>Invalid API token, please check it against %1.</source>
        <translation>API トークンが無効です。%1 で確認してください。</translation>
    </message>
</context>
<context>
    <name>QuillvaneWindow</name>
    <message>
        <source>Press Escape again to discard what you typed.</source>
        <translation>もう一度 Esc を押すと、入力した内容を破棄します。</translation>
    </message>
    <message>
        <source>AI Quillvane</source>
        <translation>AI Quillvane</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>プロンプト</translation>
    </message>
    <message>
        <source>Loading..</source>
        <translation>読み込み中..</translation>
    </message>
    <message>
        <source>Send Prompt</source>
        <translation>プロンプトを送信</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it below the prompt, then press Send Prompt.</source>
        <translation>テキストが選択されていませんでした。プロンプトの下に入力または貼り付けて、「プロンプトを送信」を押してください。</translation>
    </message>
    <message>
        <source>Quillvane cannot copy the selection on this system. The clipboard&apos;s text is below: check it, then press Send Prompt.</source>
        <translation>このシステムでは Quillvane は選択範囲をコピーできません。下にクリップボードのテキストがあります。確認してから「プロンプトを送信」を押してください。</translation>
    </message>
    <message>
        <source>Response copied to clipboard!</source>
        <translation>回答をクリップボードにコピーしました！</translation>
    </message>
    <message>
        <source>No text was selected. Type or paste it where the caret is, then press Send Prompt.</source>
        <translation>テキストが選択されていませんでした。カーソルの位置に入力または貼り付けて、「プロンプトを送信」を押してください。</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>停止しました。</translation>
    </message>
</context>
<context>
    <name>ResponseHeader</name>
    <message>
        <source>Response</source>
        <translation>回答</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The service redirected to another address; the request was not repeated there.</source>
        <translation>サービスが別のアドレスへリダイレクトしました。リクエストはそこへ再送していません。</translation>
    </message>
    <message>
        <source>The service stopped answering, so the request was ended. Please try again.</source>
        <translation>サービスの応答が止まったため、リクエストを終了しました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Error transferring %1 - server replied: %2</source>
        <translation>%1 の転送中にエラーが発生しました - サーバーの応答: %2</translation>
    </message>
    <message>
        <source>The service took too long to answer, so the request was ended. Please try again.</source>
        <translation>サービスの応答に時間がかかりすぎたため、リクエストを終了しました。もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>ServiceSecrets</name>
    <message>
        <source>no system keychain was given</source>
        <translation>システムのキーチェーンが渡されませんでした</translation>
    </message>
    <message>
        <source>the system keychain did not answer before the plugin ended</source>
        <translation>プラグインが終了するまでにシステムのキーチェーンが応答しませんでした</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Details</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Show or hide the whole message</source>
        <translation>メッセージ全体を表示または非表示にします</translation>
    </message>
    <message>
        <source>Details shows the whole message</source>
        <translation>「詳細」でメッセージ全体を表示します</translation>
    </message>
</context>
</TS>
